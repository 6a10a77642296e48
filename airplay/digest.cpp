/*
 * Makes the nonce for a Digest challenge and checks the client's answer to it. The check splits
 * the header value at commas, collects the five quoted fields it needs, compares realm, nonce and
 * uri with the expected ones, and then computes the response itself from the password. Nothing is
 * kept between calls, so the caller has to remember the nonce it sent.
 */
#include "airplay/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sys/random.h>

#include <cstring>
#include <string>

namespace {

std::string toHex(const unsigned char *data, size_t length)
{
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text.push_back(hex[data[i] >> 4]);
        text.push_back(hex[data[i] & 15]);
    }
    return text;
}

std::string md5Hex(const std::string &text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    return toHex(digest, length);
}

std::string trimmed(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

void digest_generate_nonce(char *result, int resultlen)
{
    // A buffer that is too small is left untouched, without even a terminating zero.
    if (!result || resultlen < 33)
        return;
    unsigned char random[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so it is called until all 16
    // are there.
    while (got < sizeof random) {
        const ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n > 0)
            got += size_t(n);
    }
    memcpy(result, toHex(random, sizeof random).c_str(), 33);
}

int digest_is_valid(const char *our_realm, const char *our_password, const char *our_nonce, const char *method,
                    const char *our_uri, const char *authorization)
{
    if (!our_realm || !our_password || !our_nonce || !method || !our_uri || !authorization)
        return 0;
    const std::string value(authorization);
    if (value.compare(0, 6, "Digest") != 0)
        return 0;

    const char *const keys[] = {"username=\"", "realm=\"", "nonce=\"", "uri=\"", "response=\""};
    std::string found[5];
    bool have[5] = {};
    size_t start = 6;
    while (start <= value.size()) {
        size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        const std::string part = trimmed(value.substr(start, comma - start));
        start = comma + 1;
        // Unquoted parameters, such as algorithm=MD5, are passed over.
        if (part.size() < 2 || part.back() != '"')
            continue;
        for (int i = 0; i < 5; ++i) {
            const size_t keyLength = strlen(keys[i]);
            // The first occurrence of a field counts and later ones are ignored. The size test
            // turns away a bare opening quote, which would otherwise double as the closing one.
            if (!have[i] && part.compare(0, keyLength, keys[i]) == 0 && part.size() > keyLength) {
                // For realm="box" the key takes 7 of 11 characters, so 11 - 7 - 1 = 3 remain: box.
                found[i] = part.substr(keyLength, part.size() - keyLength - 1);
                have[i] = true;
            }
        }
    }
    for (bool h : have) {
        if (!h)
            return 0;
    }
    if (found[1] != our_realm || found[2] != our_nonce || found[3] != our_uri)
        return 0;
    const std::string ha1 = md5Hex(found[0] + ":" + our_realm + ":" + our_password);
    const std::string ha2 = md5Hex(std::string(method) + ":" + our_uri);
    const std::string expected = md5Hex(ha1 + ":" + our_nonce + ":" + ha2);
    // The sizes must match before CRYPTO_memcmp, which reads the same length from both sides. An
    // empty expected value means that the hash failed, and it matches nothing.
    return expected.size() == found[4].size() && !expected.empty()
        && CRYPTO_memcmp(expected.data(), found[4].data(), expected.size()) == 0;
}
