/*
 * Turns BGRA pixels into planar 4:2:0 with integer arithmetic, at the same size or halved in both
 * directions. Each public function walks the output two rows at a time, lets the SSE2 kernel take
 * blocks of sixteen columns and hands the remaining columns to the scalar routine, starting where
 * the kernel stopped. Both paths use the same coefficients, offsets and rounding, so a pixel's
 * result does not depend on its path; a change to one must be made in the other.
 */
#include "encoder/bgratoi420.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 4224 is 16 * 256 + 128: the offset of 16 and half a unit for rounding, both added before the
// shift. Black gives 4224 >> 8 = 16 and white (56100 + 4224) >> 8 = 235.
inline uchar luma(int r, int g, int b)
{
    return uchar((66 * r + 129 * g + 25 * b + 4224) >> 8);
}

// r, g, b: the averages of a 2 x 2 block.
inline uchar chromaU(int r, int g, int b)
{
    // The coefficients add up to zero, so a grey gives 128 >> 8 = 0 and lands on 128. The sum can
    // be negative, and the shift then has to round down: yellow (255, 255, 0) gives -28432 >> 8 =
    // -112, hence 16.
    return uchar(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}

inline uchar chromaV(int r, int g, int b)
{
    return uchar(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

// Columns [from, to) of one pair of rows, one pixel pair at a time.
void convertPairScalar(const uchar *s0, const uchar *s1, uchar *y0, uchar *y1, uchar *u, uchar *v, int from, int to)
{
    // Each step writes columns x and x + 1, so from and to must both be even; equal bounds write
    // nothing.
    for (int x = from; x < to; x += 2) {
        const uchar *a = s0 + x * 4, *b = a + 4, *c = s1 + x * 4, *d = c + 4;
        y0[x] = luma(a[2], a[1], a[0]);
        y0[x + 1] = luma(b[2], b[1], b[0]);
        y1[x] = luma(c[2], c[1], c[0]);
        y1[x + 1] = luma(d[2], d[1], d[0]);
        const int r = (a[2] + b[2] + c[2] + d[2] + 2) >> 2;
        const int g = (a[1] + b[1] + c[1] + d[1] + 2) >> 2;
        const int bl = (a[0] + b[0] + c[0] + d[0] + 2) >> 2;
        u[x / 2] = chromaU(r, g, bl);
        v[x / 2] = chromaV(r, g, bl);
    }
}

// Columns [from, to) of one pair of output rows from the four source rows
// s0..s3, one output pixel pair at a time.
void convertHalfPairScalar(const uchar *const s[4], uchar *y0, uchar *y1, uchar *u, uchar *v, int from, int to)
{
    for (int x = from; x < to; x += 2) {
        int rgb[2][2][3]; // [output row][output column][r, g, b]
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col) {
                // Eight bytes are two source pixels, so output column 3 reads source pixels 6 and
                // 7 (bytes 24 to 31) of both rows.
                const uchar *a = s[2 * row] + (x + col) * 8, *c = s[2 * row + 1] + (x + col) * 8;
                for (int ch = 0; ch < 3; ++ch)
                    rgb[row][col][2 - ch] = (a[ch] + a[ch + 4] + c[ch] + c[ch + 4] + 2) >> 2;
            }
        y0[x] = luma(rgb[0][0][0], rgb[0][0][1], rgb[0][0][2]);
        y0[x + 1] = luma(rgb[0][1][0], rgb[0][1][1], rgb[0][1][2]);
        y1[x] = luma(rgb[1][0][0], rgb[1][0][1], rgb[1][0][2]);
        y1[x + 1] = luma(rgb[1][1][0], rgb[1][1][1], rgb[1][1][2]);
        // The chroma averages the four already rounded pixels, not the sixteen source pixels, as
        // the vector path does. The two can differ: block sums of 2, 2, 0, 0 round to 1, 1, 0, 0
        // and average to 1, while 4 / 16 would round to 0.
        int avg[3];
        for (int ch = 0; ch < 3; ++ch)
            avg[ch] = (rgb[0][0][ch] + rgb[0][1][ch] + rgb[1][0][ch] + rgb[1][1][ch] + 2) >> 2;
        u[x / 2] = chromaU(avg[0], avg[1], avg[2]);
        v[x / 2] = chromaV(avg[0], avg[1], avg[2]);
    }
}

#if defined(__SSE2__)

struct Channels {
    __m128i b, g, r; // eight 16-bit values each
};

// Eight BGRA pixels as three vectors of 16-bit channel values.
inline Channels unpack8(const uchar *p)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
    const __m128i mask = _mm_set1_epi32(0xff);
    Channels c;
    // The values are at most 255, so the signed saturating pack leaves them unchanged and keeps
    // the pixel order, lo before hi.
    c.b = _mm_packs_epi32(_mm_and_si128(lo, mask), _mm_and_si128(hi, mask));
    c.g = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 8), mask), _mm_and_si128(_mm_srli_epi32(hi, 8), mask));
    c.r = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 16), mask), _mm_and_si128(_mm_srli_epi32(hi, 16), mask));
    return c;
}

inline __m128i luma8(const Channels &c)
{
    // At most 60324: fits unsigned 16 bits.
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(c.r, _mm_set1_epi16(66)), _mm_mullo_epi16(c.g, _mm_set1_epi16(129)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(c.b, _mm_set1_epi16(25)));
    sum = _mm_add_epi16(sum, _mm_set1_epi16(4224));
    // The shift must be logical: sums above 32767 have the top bit set, and an arithmetic shift
    // would make them negative, which the later unsigned pack would clamp to 0.
    return _mm_srli_epi16(sum, 8);
}

// Sums of horizontal neighbours of two rows' channel vectors (8 + 8
// pixels each) as eight 16-bit 2 x 2 averages.
inline __m128i average2x2(__m128i row0a, __m128i row1a, __m128i row0b, __m128i row1b)
{
    const __m128i ones = _mm_set1_epi16(1);
    // Rows are added first, then multiplying by one and adding neighbours gives each block's sum,
    // at most 1020. Columns 10, 20 over 30, 41 give 40 + 61 = 101 and then 103 >> 2 = 25.
    const __m128i a = _mm_madd_epi16(_mm_add_epi16(row0a, row1a), ones);
    const __m128i b = _mm_madd_epi16(_mm_add_epi16(row0b, row1b), ones);
    const __m128i sums = _mm_packs_epi32(a, b);
    return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(2)), 2);
}

inline __m128i chroma8(__m128i r, __m128i g, __m128i b, short cr, short cg, short cb)
{
    // Each product and the sum stay within signed 16 bits.
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(cr)), _mm_mullo_epi16(g, _mm_set1_epi16(cg)));
    sum = _mm_add_epi16(sum, _mm_mullo_epi16(b, _mm_set1_epi16(cb)));
    // An arithmetic shift here, since the sum is signed; this 128 rounds, and the one below moves
    // the centre from 0 to 128.
    sum = _mm_srai_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
    return _mm_add_epi16(sum, _mm_set1_epi16(128));
}

// Sixteen columns of one pair of rows.
inline void convert16(const uchar *s0, const uchar *s1, uchar *y0, uchar *y1, uchar *u, uchar *v)
{
    const Channels a0 = unpack8(s0), b0 = unpack8(s0 + 32);
    const Channels a1 = unpack8(s1), b1 = unpack8(s1 + 32);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y0), _mm_packus_epi16(luma8(a0), luma8(b0)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y1), _mm_packus_epi16(luma8(a1), luma8(b1)));
    const __m128i r = average2x2(a0.r, a1.r, b0.r, b1.r);
    const __m128i g = average2x2(a0.g, a1.g, b0.g, b1.g);
    const __m128i b = average2x2(a0.b, a1.b, b0.b, b1.b);
    const __m128i zero = _mm_setzero_si128();
    // Eight chroma bytes belong to sixteen columns. The zero half of the pack is not stored, so
    // the bytes after them stay untouched.
    _mm_storel_epi64(reinterpret_cast<__m128i *>(u), _mm_packus_epi16(chroma8(r, g, b, -38, -74, 112), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(v), _mm_packus_epi16(chroma8(r, g, b, 112, -94, -18), zero));
}

// Eight output pixels from sixteen columns of two source rows: the
// rounded averages of their 2 x 2 blocks, as 16-bit channel values.
inline Channels box8(const uchar *s0, const uchar *s1)
{
    const Channels a0 = unpack8(s0), a1 = unpack8(s0 + 32);
    const Channels b0 = unpack8(s1), b1 = unpack8(s1 + 32);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i two = _mm_set1_epi16(2);
    auto box = [&](__m128i x0, __m128i x1, __m128i y0, __m128i y1) {
        const __m128i lo = _mm_madd_epi16(_mm_add_epi16(x0, y0), ones);
        const __m128i hi = _mm_madd_epi16(_mm_add_epi16(x1, y1), ones);
        return _mm_srli_epi16(_mm_add_epi16(_mm_packs_epi32(lo, hi), two), 2);
    };
    Channels c;
    c.b = box(a0.b, a1.b, b0.b, b1.b);
    c.g = box(a0.g, a1.g, b0.g, b1.g);
    c.r = box(a0.r, a1.r, b0.r, b1.r);
    return c;
}

// Sixteen output columns of one pair of output rows from four source rows.
inline void convertHalf16(const uchar *const s[4], int x, uchar *y0, uchar *y1, uchar *u, uchar *v)
{
    const int at = x * 8; // source bytes: two pixels of four bytes per output column
    // Eight output pixels take sixteen source pixels, 64 bytes, so the second half starts 64 bytes
    // on and a call reads 128 bytes of each source row.
    const Channels a0 = box8(s[0] + at, s[1] + at), b0 = box8(s[0] + at + 64, s[1] + at + 64);
    const Channels a1 = box8(s[2] + at, s[3] + at), b1 = box8(s[2] + at + 64, s[3] + at + 64);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y0 + x), _mm_packus_epi16(luma8(a0), luma8(b0)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(y1 + x), _mm_packus_epi16(luma8(a1), luma8(b1)));
    const __m128i r = average2x2(a0.r, a1.r, b0.r, b1.r);
    const __m128i g = average2x2(a0.g, a1.g, b0.g, b1.g);
    const __m128i b = average2x2(a0.b, a1.b, b0.b, b1.b);
    const __m128i zero = _mm_setzero_si128();
    _mm_storel_epi64(reinterpret_cast<__m128i *>(u + x / 2), _mm_packus_epi16(chroma8(r, g, b, -38, -74, 112), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(v + x / 2), _mm_packus_epi16(chroma8(r, g, b, 112, -94, -18), zero));
}

#endif

} // namespace

void bgraToI420(const uchar *src, int srcStride, int width, int height, uchar *y, int yStride, uchar *u, int uStride,
                uchar *v, int vStride)
{
    for (int row = 0; row + 1 < height; row += 2) {
        // Widened before the multiplication, as a row offset in a large picture can pass the int
        // range.
        const uchar *s0 = src + qint64(row) * srcStride;
        const uchar *s1 = s0 + srcStride;
        uchar *y0 = y + qint64(row) * yStride;
        uchar *y1 = y0 + yStride;
        uchar *uRow = u + qint64(row / 2) * uStride;
        uchar *vRow = v + qint64(row / 2) * vStride;
        int x = 0;
#if defined(__SSE2__)
        // A width of 1366 gives 85 blocks up to column 1360; the scalar call then does the last
        // six. Without SSE2 x stays 0 and it does the whole row.
        for (; x + 16 <= width; x += 16)
            convert16(s0 + x * 4, s1 + x * 4, y0 + x, y1 + x, uRow + x / 2, vRow + x / 2);
#endif
        convertPairScalar(s0, s1, y0, y1, uRow, vRow, x, width & ~1);
    }
}

void bgraToI420Half(const uchar *src, int srcStride, int width, int height, uchar *y, int yStride, uchar *u,
                    int uStride, uchar *v, int vStride)
{
    // row counts output rows, so the source advances four rows for each two: output rows 2 and 3
    // come from source rows 4 to 7.
    for (int row = 0; row + 1 < height; row += 2) {
        const uchar *s0 = src + qint64(2 * row) * srcStride;
        const uchar *const s[4] = {s0, s0 + srcStride, s0 + 2 * qint64(srcStride), s0 + 3 * qint64(srcStride)};
        uchar *y0 = y + qint64(row) * yStride;
        uchar *y1 = y0 + yStride;
        uchar *uRow = u + qint64(row / 2) * uStride;
        uchar *vRow = v + qint64(row / 2) * vStride;
        int x = 0;
#if defined(__SSE2__)
        for (; x + 16 <= width; x += 16)
            convertHalf16(s, x, y0, y1, uRow, vRow);
#endif
        convertHalfPairScalar(s, y0, y1, uRow, vRow, x, width & ~1);
    }
}
