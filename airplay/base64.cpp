/*
 * Encodes bytes to Base64 and back with an alphabet chosen at init. base64_init builds a reverse
 * table beside the alphabet, so the encoder looks up characters by value and the decoder values by
 * character. The codec is not changed after init; both directions only read it.
 */
#include "airplay/base64.h"

#include <cstring>
#include <string>

namespace {
const char standardAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

struct base64_t {
    char alphabet[65];
    // The 6-bit value of each character, or -1 for one outside the alphabet.
    signed char values[256];
    bool usePadding;
    bool skipSpaces;
};

base64_t *base64_init(const char *charlist, int use_padding, int skip_spaces)
{
    if (!charlist)
        charlist = standardAlphabet;
    if (strlen(charlist) != 64)
        return nullptr;
    base64_t *base64 = new base64_t;
    memcpy(base64->alphabet, charlist, 65);
    memset(base64->values, -1, sizeof base64->values);
    for (int i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(charlist[i]);
        // A value other than -1 here means the character has already been seen, so the reverse
        // table would be ambiguous.
        if (c == '\r' || c == '\n' || c == '=' || base64->values[c] != -1) {
            delete base64;
            return nullptr;
        }
        base64->values[c] = static_cast<signed char>(i);
    }
    base64->usePadding = use_padding != 0;
    base64->skipSpaces = skip_spaces != 0;
    return base64;
}

void base64_destroy(base64_t *base64)
{
    delete base64;
}

int base64_encoded_length(const base64_t *base64, int srclen)
{
    if (base64->usePadding)
        return (srclen + 2) / 3 * 4;
    // Without padding, 5 bytes take 4 characters for the first three and 2 + 1 = 3 for the rest, 7
    // in all; with padding it is (5 + 2) / 3 * 4 = 8.
    return srclen / 3 * 4 + (srclen % 3 ? srclen % 3 + 1 : 0);
}

int base64_encode(const base64_t *base64, char *dst, const unsigned char *src, int srclen)
{
    const char *a = base64->alphabet;
    int out = 0;
    int i = 0;
    for (; i + 2 < srclen; i += 3) {
        const unsigned v = unsigned(src[i]) << 16 | unsigned(src[i + 1]) << 8 | src[i + 2];
        dst[out++] = a[v >> 18 & 63];
        dst[out++] = a[v >> 12 & 63];
        dst[out++] = a[v >> 6 & 63];
        dst[out++] = a[v & 63];
    }
    const int rest = srclen - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: one left over gives two characters, two give three.
        const unsigned v = unsigned(src[i]) << 16 | (rest == 2 ? unsigned(src[i + 1]) << 8 : 0u);
        dst[out++] = a[v >> 18 & 63];
        dst[out++] = a[v >> 12 & 63];
        if (rest == 2)
            dst[out++] = a[v >> 6 & 63];
        if (base64->usePadding) {
            while (out % 4)
                dst[out++] = '=';
        }
    }
    dst[out] = '\0';
    return out;
}

int base64_decode(const base64_t *base64, unsigned char **dst, const char *input, int inputlen)
{
    if (!input || inputlen < 0)
        return -1;
    std::string text;
    text.reserve(size_t(inputlen));
    for (int i = 0; i < inputlen; ++i) {
        const char c = input[i];
        if (base64->skipSpaces && (c == ' ' || c == '\t' || c == '\r' || c == '\n'))
            continue;
        text.push_back(c);
    }
    // Padding is optional: up to two "=" at the end, and only where they
    // complete the last group.
    size_t length = text.size();
    int padding = 0;
    while (length > 0 && text[length - 1] == '=' && padding < 2) {
        --length;
        ++padding;
    }
    // "QQ==" passes with 2 + 2 = 4, while "QQ=" fails with 2 + 1 = 3.
    if (padding && (length + size_t(padding)) % 4 != 0)
        return -1;
    // A single character left over holds 6 bits, too few for a byte.
    if (length % 4 == 1)
        return -1;
    // Seven characters give 3 bytes for the full group and 3 - 1 = 2 for the rest, 5 in all.
    const int outlen = int(length / 4 * 3 + (length % 4 ? length % 4 - 1 : 0));
    unsigned char *out = new unsigned char[size_t(outlen) + 1];
    int o = 0;
    unsigned acc = 0;
    int bits = 0;
    for (size_t i = 0; i < length; ++i) {
        const int v = base64->values[static_cast<unsigned char>(text[i])];
        if (v < 0) {
            delete[] out;
            return -1;
        }
        // Old bits may run off the top, since only the low ones are still needed. "TW" gives 19 <<
        // 6 | 22 = 1238 with 12 bits; shifting right by 4 yields 77, the letter M, and 4 bits wait
        // for the next character. Bits left at the end are dropped.
        acc = acc << 6 | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[o++] = static_cast<unsigned char>(acc >> bits & 0xff);
        }
    }
    *dst = out;
    return o;
}
