#pragma once

// A Base64 codec with two switches: whether the encoder writes "=" padding,
// and whether the decoder skips whitespace. The decoder accepts text with or
// without padding; a length that leaves a remainder of 1 modulo 4 (after the
// padding) is not Base64. Another alphabet of exactly 64 characters may be
// given; one holding a line break, "=" or a character twice is refused.
struct base64_t;

// Null charlist: the standard alphabet. Null when the alphabet is refused.
base64_t *base64_init(const char *charlist, int use_padding, int skip_spaces);
void base64_destroy(base64_t *base64);

// Characters the encoding of srclen bytes takes (without the zero).
int base64_encoded_length(const base64_t *base64, int srclen);
// Writes the encoding and a terminating zero into dst, which must hold
// base64_encoded_length + 1 bytes; returns the number of characters.
int base64_encode(const base64_t *base64, char *dst, const unsigned char *src, int srclen);
// Decodes into a new buffer (free with delete[]); returns its length, or -1
// when the text is not Base64.
int base64_decode(const base64_t *base64, unsigned char **dst, const char *input, int inputlen);
