/*
 * Wraps an RSA private key from OpenSSL for signing challenges, decrypting short Base64 messages
 * and fingerprinting the public half, and generates new keys as PEM text. A key record comes from
 * parsing PEM, carries its own Base64 codec and is passed to the later calls until rsakey_destroy
 * frees it. Signing and decrypting decode their text first, build a block exactly as long as the
 * modulus and then run one OpenSSL operation, with a different negative result for each stage that
 * can fail.
 */
#include "airplay/rsakey.h"

#include "airplay/base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

// Owns both pointers. The size is the modulus length in bytes, 256 for a 2048-bit key, and sets
// the block length for signing and decrypting.
struct rsakey_t {
    EVP_PKEY *pkey = nullptr;
    int size = 0;
    base64_t *base64 = nullptr; // no padding, whitespace not skipped
};

namespace {

struct CtxDeleter {
    void operator()(EVP_PKEY_CTX *ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using Ctx = std::unique_ptr<EVP_PKEY_CTX, CtxDeleter>;

struct BioDeleter {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioDeleter>;

// Decodes Base64 with the key's codec into a vector; false when invalid.
bool decode(const rsakey_t *rsakey, const char *text, std::vector<unsigned char> &out)
{
    unsigned char *data = nullptr;
    const int length = base64_decode(rsakey->base64, &data, text, int(strlen(text)));
    if (length < 0)
        return false;
    // A decoded length of zero counts as success and leaves the vector as it was, so callers pass
    // an empty one.
    if (length > 0)
        out.assign(data, data + length);
    delete[] data;
    return true;
}

// OpenSSL's own callback would ask for a passphrase on the terminal (or
// read one from standard input) and wait: this one refuses and notes that
// one was wanted.
int refusePassphrase(char *, int, int, void *wanted)
{
    // This is the caller's needs_passphrase, null when the caller did not ask. The -1 below makes
    // the PEM read fail, so an encrypted key gives a null record with the flag set.
    if (wanted)
        *static_cast<int *>(wanted) = 1;
    return -1;
}

// Asked between the steps of a key generation: 0 ends it.
int keygenProgress(EVP_PKEY_CTX *ctx)
{
    // Returning 0 makes EVP_PKEY_keygen fail, which rsakey_generate_pem turns into an empty
    // string.
    const auto *abort = static_cast<const std::atomic<bool> *>(EVP_PKEY_CTX_get_app_data(ctx));
    return abort && abort->load() ? 0 : 1;
}

} // namespace

rsakey_t *rsakey_init_pem(const char *pemstr)
{
    return rsakey_init_pem_checked(pemstr, nullptr);
}

rsakey_t *rsakey_init_pem_checked(const char *pemstr, int *needs_passphrase)
{
    if (needs_passphrase)
        *needs_passphrase = 0;
    if (!pemstr)
        return nullptr;
    // The BIO reads the caller's text in place up to its terminating zero, without copying it.
    Bio bio(BIO_new_mem_buf(pemstr, -1));
    if (!bio)
        return nullptr;
    EVP_PKEY *pkey = PEM_read_bio_PrivateKey(bio.get(), nullptr, refusePassphrase, needs_passphrase);
    if (!pkey)
        return nullptr;
    // Other key types and moduli above 4096 bits give null too, but leave needs_passphrase at 0
    // unless the text was encrypted.
    if (EVP_PKEY_get_base_id(pkey) != EVP_PKEY_RSA || EVP_PKEY_get_bits(pkey) > 4096) {
        EVP_PKEY_free(pkey);
        return nullptr;
    }
    rsakey_t *rsakey = new rsakey_t;
    rsakey->pkey = pkey;
    rsakey->size = EVP_PKEY_get_size(pkey);
    rsakey->base64 = base64_init(nullptr, 0, 0);
    return rsakey;
}

void rsakey_destroy(rsakey_t *rsakey)
{
    if (!rsakey)
        return;
    EVP_PKEY_free(rsakey->pkey);
    base64_destroy(rsakey->base64);
    delete rsakey;
}

int rsakey_size(const rsakey_t *rsakey)
{
    return rsakey->size;
}

// Signs challenge, IP address and hardware address, joined in that order, and writes the signature
// as Base64 text. Returns 0, or -1 for bad arguments or a short dst, -2 for invalid Base64, -3 for
// too much data and -4 when OpenSSL fails.
int rsakey_sign(const rsakey_t *rsakey, char *dst, int dstlen, const char *b64challenge,
                const unsigned char *ipaddr, int ipaddrlen, const unsigned char *hwaddr, int hwaddrlen)
{
    const int k = rsakey->size;
    if (!dst || !b64challenge || dstlen < base64_encoded_length(rsakey->base64, k) + 1)
        return -1;
    std::vector<unsigned char> challenge;
    if (!decode(rsakey, b64challenge, challenge))
        return -2;
    const int f = int(challenge.size()) + ipaddrlen + hwaddrlen;
    // The padding needs 11 bytes: 00 01, at least eight FF and a closing 00. A 256-byte key
    // therefore takes at most 245 bytes.
    if (f > k - 11)
        return -3;

    // 00 01 FF..FF 00, then the data, at least 32 bytes of it.
    const int dataLength = f > 32 ? f : 32;
    std::vector<unsigned char> block(size_t(k), 0xff);
    block[0] = 0x00;
    block[1] = 0x01;
    // With a 16-byte challenge, a 4-byte address and a 6-byte hardware address, f is 26 and
    // dataLength 32. For k = 256 the data starts at 224, the 00 separator sits at 223 and the last
    // 6 bytes stay zero.
    const size_t dataStart = size_t(k - dataLength);
    block[dataStart - 1] = 0x00;
    std::fill(block.begin() + long(dataStart), block.end(), 0);
    unsigned char *out = block.data() + dataStart;
    if (!challenge.empty())
        memcpy(out, challenge.data(), challenge.size());
    out += challenge.size();
    if (ipaddrlen > 0)
        memcpy(out, ipaddr, size_t(ipaddrlen));
    out += ipaddrlen;
    if (hwaddrlen > 0)
        memcpy(out, hwaddr, size_t(hwaddrlen));

    Ctx ctx(EVP_PKEY_CTX_new(rsakey->pkey, nullptr));
    std::vector<unsigned char> signature(static_cast<size_t>(k));
    size_t signatureLength = signature.size();
    // The padding is already in the block, so OpenSSL must add none. This mode needs an input of
    // exactly k bytes, and the leading 00 keeps its value below the modulus.
    if (!ctx || EVP_PKEY_sign_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0
        || EVP_PKEY_sign(ctx.get(), signature.data(), &signatureLength, block.data(), block.size()) <= 0)
        return -4;
    base64_encode(rsakey->base64, dst, signature.data(), int(signatureLength));
    return 0;
}

// Returns the message length, or a negative code; dst is written only on success.
int rsakey_decrypt(const rsakey_t *rsakey, unsigned char *dst, int dstlen, const char *b64input)
{
    if (!b64input)
        return -1;
    std::vector<unsigned char> input;
    if (!decode(rsakey, b64input, input) || int(input.size()) > rsakey->size)
        return -2;
    // Right-aligned in a k-byte block.
    std::vector<unsigned char> block(size_t(rsakey->size), 0);
    // Leading zeros keep the number unchanged: 255 bytes for a 256-byte key are copied to offset
    // 1.
    if (!input.empty())
        memcpy(block.data() + block.size() - input.size(), input.data(), input.size());

    Ctx ctx(EVP_PKEY_CTX_new(rsakey->pkey, nullptr));
    std::vector<unsigned char> message(block.size());
    size_t messageLength = message.size();
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0
        || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0
        || EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha1()) <= 0
        || EVP_PKEY_CTX_set_rsa_mgf1_md(ctx.get(), EVP_sha1()) <= 0
        || EVP_PKEY_decrypt(ctx.get(), message.data(), &messageLength, block.data(), block.size()) <= 0)
        return -3;
    if (!dst || messageLength > size_t(dstlen))
        return -5;
    if (messageLength > 0)
        memcpy(dst, message.data(), messageLength);
    return int(messageLength);
}

int rsakey_parseiv(const rsakey_t *rsakey, unsigned char *dst, int dstlen, const char *b64input)
{
    (void)rsakey; // the IV needs only the key's Base64 rules, so it decodes without a key too
    std::vector<unsigned char> iv;
    base64_t *base64 = base64_init(nullptr, 0, 0);
    unsigned char *data = nullptr;
    const int length = b64input ? base64_decode(base64, &data, b64input, int(strlen(b64input))) : -1;
    base64_destroy(base64);
    if (length < 0)
        return -1;
    if (length > 0)
        iv.assign(data, data + length);
    delete[] data;
    // An IV that is too long is refused, not cut. A shorter one is accepted, so the caller has to
    // check the returned length.
    if (!dst || int(iv.size()) > dstlen)
        return -2;
    if (!iv.empty())
        memcpy(dst, iv.data(), iv.size());
    return int(iv.size());
}

// Hashes the DER form of the public key with SHA-256 into 64 lowercase hex digits, so the text
// does not depend on how the private key was stored. Empty on failure.
std::string rsakey_public_fingerprint(const rsakey_t *rsakey)
{
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(rsakey->pkey, &der);
    if (length <= 0)
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    const bool ok = EVP_Digest(der, size_t(length), digest, &digestLength, EVP_sha256(), nullptr) == 1;
    OPENSSL_free(der);
    if (!ok)
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::string rsakey_generate_pem(int bits, const std::atomic<bool> *abort)
{
    Ctx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *pkey = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0)
        return {};
    if (abort) {
        // OpenSSL keeps just the pointer, so the flag must live until key generation returns. The
        // cast only satisfies the void pointer parameter; keygenProgress reads the flag as const.
        EVP_PKEY_CTX_set_app_data(ctx.get(), const_cast<std::atomic<bool> *>(abort));
        EVP_PKEY_CTX_set_cb(ctx.get(), keygenProgress);
    }
    if (EVP_PKEY_keygen(ctx.get(), &pkey) <= 0 || !pkey) {
        EVP_PKEY_free(pkey);
        return {};
    }
    std::string pem;
    Bio bio(BIO_new(BIO_s_mem()));
    // Without a cipher the PEM is written unencrypted, so rsakey_init_pem can read it back without
    // a passphrase.
    if (bio && PEM_write_bio_PrivateKey_traditional(bio.get(), pkey, nullptr, nullptr, 0, nullptr, nullptr) == 1) {
        char *data = nullptr;
        // The data pointer refers to memory the BIO owns, so the text is copied before the BIO
        // goes out of scope.
        const long length = BIO_get_mem_data(bio.get(), &data);
        if (length > 0)
            pem.assign(data, size_t(length));
    }
    EVP_PKEY_free(pkey);
    return pem;
}
