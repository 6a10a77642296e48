#include "preview/pictureconverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// YUV to RGB in 16-bit fixed point, every term scaled by 64 before the final
// shift. A chroma term is ((C - 128) << 8) * c >> 16, the luma term
// (Y << 8) * yMul >> 16 - yOffset (rounding included); the blue term of
// video range (2.017) is too large for one 16-bit factor and is split into
// a whole part and a fraction. Sums saturate: a sum beyond the 16-bit range
// gives 0 or 255 either way.
struct Coefficients {
    int yMul;
    int yOffset;
    int vr, ug, vg, ub;
    int ubWhole;
};

// ITU-R BT.601: luma 16-235 and chroma 16-240 (video range) ...
constexpr Coefficients VideoRange{19077, 1192 - 32, 26149, 6419, 13320, 282, 128};
// ... or 0-255 (full range).
constexpr Coefficients FullRange{16384, -32, 22970, 5638, 11700, 29032, 0};

bool isFullRange(const AVFrame *frame)
{
    return frame->format == AV_PIX_FMT_YUVJ420P || frame->color_range == AVCOL_RANGE_JPEG;
}

bool isPlanar420(const AVFrame *frame)
{
    return frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUVJ420P;
}

inline int saturate16(int x)
{
    return std::clamp(x, -32768, 32767);
}

inline int mulHigh(int a, int c)
{
    return (a * c) >> 16;
}

inline uchar toByte(int scaled)
{
    return uchar(std::clamp(scaled >> 6, 0, 255));
}

// One pixel; the vector code below computes exactly the same.
inline void pixel(int y, int u, int v, const Coefficients &k, uchar *out)
{
    u -= 128;
    v -= 128;
    const int yt = saturate16(mulHigh(y << 8, k.yMul) - k.yOffset);
    const int r = saturate16(yt + mulHigh(v * 256, k.vr));
    const int g = saturate16(saturate16(yt - mulHigh(u * 256, k.ug)) - mulHigh(v * 256, k.vg));
    const int b = saturate16(saturate16(yt + mulHigh(u * 256, k.ub)) + u * k.ubWhole);
    out[0] = toByte(b);
    out[1] = toByte(g);
    out[2] = toByte(r);
    out[3] = 0xff;
}

#if defined(__SSE2__)

// Eight pixels from eight 16-bit luma values and eight 16-bit chroma values
// of each plane (0-255), as 32 bytes of B, G, R, 0xff.
inline void pixels8(__m128i y, __m128i u, __m128i v, const Coefficients &k, uchar *out)
{
    const __m128i bias = _mm_set1_epi16(128);
    u = _mm_slli_epi16(_mm_sub_epi16(u, bias), 8);
    v = _mm_slli_epi16(_mm_sub_epi16(v, bias), 8);
    const __m128i yt = _mm_subs_epi16(_mm_mulhi_epu16(_mm_slli_epi16(y, 8), _mm_set1_epi16(short(k.yMul))),
                                      _mm_set1_epi16(short(k.yOffset)));
    const __m128i r = _mm_adds_epi16(yt, _mm_mulhi_epi16(v, _mm_set1_epi16(short(k.vr))));
    const __m128i g = _mm_subs_epi16(_mm_subs_epi16(yt, _mm_mulhi_epi16(u, _mm_set1_epi16(short(k.ug)))),
                                     _mm_mulhi_epi16(v, _mm_set1_epi16(short(k.vg))));
    // u is (U - 128) << 8 here, so the whole part's factor shifts down by 8.
    const __m128i b = _mm_adds_epi16(_mm_adds_epi16(yt, _mm_mulhi_epi16(u, _mm_set1_epi16(short(k.ub)))),
                                     _mm_mullo_epi16(_mm_srai_epi16(u, 8), _mm_set1_epi16(short(k.ubWhole))));
    const __m128i zero = _mm_setzero_si128();
    const __m128i b8 = _mm_packus_epi16(_mm_srai_epi16(b, 6), zero);
    const __m128i g8 = _mm_packus_epi16(_mm_srai_epi16(g, 6), zero);
    const __m128i r8 = _mm_packus_epi16(_mm_srai_epi16(r, 6), zero);
    const __m128i bg = _mm_unpacklo_epi8(b8, g8);
    const __m128i ra = _mm_unpacklo_epi8(r8, _mm_set1_epi8(char(0xff)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 16), _mm_unpackhi_epi16(bg, ra));
}

inline __m128i load8(const uchar *p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)), _mm_setzero_si128());
}

// Four bytes, each twice, as eight 16-bit values.
inline __m128i load4Doubled(const uchar *p)
{
    int word;
    std::memcpy(&word, p, 4);
    const __m128i bytes = _mm_cvtsi32_si128(word);
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(bytes, bytes), _mm_setzero_si128());
}

#endif

struct Planes {
    const uchar *y;
    const uchar *u;
    const uchar *v;
};

// Shown row at the picture's own size: columns [x0, x1).
void rowSameSize(const AVFrame *f, int row, int x0, int x1, const Coefficients &k, uchar *out)
{
    const Planes p{f->data[0] + qsizetype(row) * f->linesize[0], f->data[1] + qsizetype(row / 2) * f->linesize[1],
                   f->data[2] + qsizetype(row / 2) * f->linesize[2]};
    int x = x0;
    if (x & 1) {
        pixel(p.y[x], p.u[x / 2], p.v[x / 2], k, out);
        ++x;
    }
#if defined(__SSE2__)
    for (; x + 8 <= x1; x += 8)
        pixels8(load8(p.y + x), load4Doubled(p.u + x / 2), load4Doubled(p.v + x / 2), k, out + (x - x0) * 4);
#endif
    for (; x < x1; ++x)
        pixel(p.y[x], p.u[x / 2], p.v[x / 2], k, out + (x - x0) * 4);
}

// Shown row at half the picture's size: columns [x0, x1), each pixel the
// rounded average of a 2 x 2 luma block and the chroma sample of that block.
void rowHalfSize(const AVFrame *f, int row, int x0, int x1, const Coefficients &k, uchar *out)
{
    const uchar *y0 = f->data[0] + qsizetype(2 * row) * f->linesize[0];
    const uchar *y1 = y0 + f->linesize[0];
    const uchar *u = f->data[1] + qsizetype(row) * f->linesize[1];
    const uchar *v = f->data[2] + qsizetype(row) * f->linesize[2];
    int x = x0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0x00ff);
    const __m128i two = _mm_set1_epi16(2);
    for (; x + 8 <= x1; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y0 + 2 * x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y1 + 2 * x));
        const __m128i sums = _mm_add_epi16(_mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)),
                                           _mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8)));
        const __m128i luma = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
        pixels8(luma, load8(u + x), load8(v + x), k, out + (x - x0) * 4);
    }
#endif
    for (; x < x1; ++x) {
        const int luma = (y0[2 * x] + y0[2 * x + 1] + y1[2 * x] + y1[2 * x + 1] + 2) >> 2;
        pixel(luma, u[x], v[x], k, out + (x - x0) * 4);
    }
}

} // namespace

PictureConverter::PictureConverter() = default;

PictureConverter::~PictureConverter()
{
    sws_freeContext(m_scaler);
}

void PictureConverter::FrameDeleter::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

bool PictureConverter::hasDirectPath(const AVFrame *frame, QSize target)
{
    if (!frame || !isPlanar420(frame))
        return false;
    const QSize size(frame->width, frame->height);
    if (target == size)
        return true;
    return size.width() % 2 == 0 && size.height() % 2 == 0 && target * 2 == size;
}

bool PictureConverter::convert(const AVFrame *frame, QSize target, const QRect &part, uchar *dst,
                               qsizetype dstStride)
{
    if (!frame || frame->width <= 0 || frame->height <= 0 || !dst || part.isEmpty()
        || !QRect(QPoint(0, 0), target).contains(part))
        return false;
    if (hasDirectPath(frame, target)) {
        const Coefficients &k = isFullRange(frame) ? FullRange : VideoRange;
        const bool half = target.width() != frame->width;
        for (int row = part.top(); row <= part.bottom(); ++row) {
            uchar *out = dst + qsizetype(row - part.top()) * dstStride;
            if (half)
                rowHalfSize(frame, row, part.left(), part.right() + 1, k, out);
            else
                rowSameSize(frame, row, part.left(), part.right() + 1, k, out);
        }
        return true;
    }

    // A picture of the video-range format marked as full range: the
    // scaler is told so.
    const bool fullMarked = frame->format == AV_PIX_FMT_YUV420P && frame->color_range == AVCOL_RANGE_JPEG;
    const ScalerKey key{frame->width, frame->height, frame->format, target, fullMarked};
    if (!m_scaler || !(key == m_scalerKey)) {
        sws_freeContext(m_scaler);
        m_scaler = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), target.width(),
                                  target.height(), AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
        if (!m_scaler)
            return false;
        m_scalerKey = key;
        if (fullMarked) {
            const int *table = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(m_scaler, table, 1, table, 1, 0, 1 << 16, 1 << 16);
        }
    }
    // libswscale writes the alpha byte too (0xff for a picture without
    // alpha). Its vector code writes whole blocks of pixels and may go
    // past the end of a row (8 bytes past a row 2 pixels wide), which no
    // caller's buffer is made for. So it writes
    // into a picture of its own, allocated the way FFmpeg allocates its
    // pictures (rows aligned for the widest vectors of this processor,
    // padding after the last one), and the part is copied from there.
    if (!m_scaled || m_scaled->width != target.width() || m_scaled->height != target.height()) {
        m_scaled.reset(av_frame_alloc());
        if (!m_scaled)
            return false;
        m_scaled->format = AV_PIX_FMT_BGRA;
        m_scaled->width = target.width();
        m_scaled->height = target.height();
        if (av_frame_get_buffer(m_scaled.get(), 0) < 0) {
            m_scaled.reset();
            return false;
        }
    }
    if (sws_scale(m_scaler, frame->data, frame->linesize, 0, frame->height, m_scaled->data, m_scaled->linesize) <= 0)
        return false;
    const qsizetype stride = m_scaled->linesize[0];
    for (int row = part.top(); row <= part.bottom(); ++row)
        std::memcpy(dst + qsizetype(row - part.top()) * dstStride,
                    m_scaled->data[0] + qsizetype(row) * stride + part.left() * 4, size_t(part.width()) * 4);
    return true;
}
