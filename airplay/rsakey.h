#pragma once

#include <atomic>
#include <string>

// The receiver's RSA private key and what is done with it: the answer to an
// "Apple-Challenge", RSAES-OAEP (SHA-1) decryption of an ANNOUNCE's
// "rsaaeskey", and Base64 decoding of its "aesiv". The key is never written
// to a log; its public fingerprint may be.
struct rsakey_t;

// Reads a PEM RSA private key (PKCS#1 or PKCS#8, any line length); null when
// the text does not parse, is not RSA, or the modulus is longer than 4096
// bits.
rsakey_t *rsakey_init_pem(const char *pemstr);
// The same; a key protected by a passphrase is refused at once (nobody is
// asked for one), and *needs_passphrase (when given) says it was that.
rsakey_t *rsakey_init_pem_checked(const char *pemstr, int *needs_passphrase);
void rsakey_destroy(rsakey_t *rsakey);

// The key size k in bytes.
int rsakey_size(const rsakey_t *rsakey);

// The answer to a challenge: a PKCS#1 type-1 block of k bytes over the
// decoded challenge, the local address and the hardware address (padded with
// zero bytes to at least 32 bytes after the separator), put through the
// private-key operation and written as Base64 without padding and a zero.
// Returns 0; negative without writing when dst is smaller than the Base64
// length of k bytes plus one, when the challenge is not Base64, or when the
// three parts together exceed k - 11 bytes.
int rsakey_sign(const rsakey_t *rsakey, char *dst, int dstlen, const char *b64challenge,
                const unsigned char *ipaddr, int ipaddrlen, const unsigned char *hwaddr, int hwaddrlen);

// Decrypts a Base64 RSAES-OAEP (SHA-1, MGF1 with SHA-1) text; returns the
// message length, or -1 without input, -2 when the text is not Base64 or
// longer than k bytes, -3 when the decryption fails, -5 when the message
// does not fit dst.
int rsakey_decrypt(const rsakey_t *rsakey, unsigned char *dst, int dstlen, const char *b64input);

// Decodes Base64 into dst: the length, -1 when the text is not valid, -2
// when it does not fit.
int rsakey_parseiv(const rsakey_t *rsakey, unsigned char *dst, int dstlen, const char *b64input);

// SHA-256 of the public key (DER SubjectPublicKeyInfo) as lower-case hex.
std::string rsakey_public_fingerprint(const rsakey_t *rsakey);

// A new RSA key of `bits` as a PKCS#1 PEM text; empty on failure, or when
// `abort` (when given) is set while the key is being made.
std::string rsakey_generate_pem(int bits, const std::atomic<bool> *abort = nullptr);
