#pragma once

// Digest authentication (RFC 2617 without "qop") for the RTSP-style server.

// Writes 32 lower-case hexadecimal digits of 16 random bytes from the
// system's random source, and a zero, into result (at least 33 bytes).
void digest_generate_nonce(char *result, int resultlen);

// Whether an "Authorization" value answers the challenge: it must begin
// with "Digest" and carry username, realm, nonce, uri and response in
// double quotes; realm, nonce and uri must be the expected ones, and the
// response must equal MD5(HA1:nonce:HA2) with HA1 = MD5(user:realm:password)
// and HA2 = MD5(method:uri), all as lower-case hex (compared in constant time).
int digest_is_valid(const char *our_realm, const char *our_password, const char *our_nonce, const char *method,
                    const char *our_uri, const char *authorization);
