/*
 * Chooses the output size and bit rate, prepares frames and passes them to QSVEncoderImpl. init
 * settles everything once: it plans, allocates the planar frame, header buffer and scaler, then
 * lets the implementation decide whether it takes BGRA. encode follows that decision, either
 * forwarding the frame or first scaling it to planar YUV. close frees it all, can be repeated, and
 * runs at the start of init and on destruction.
 */
#include "encoder/core/qsvencoder.h"

#include "core/logger.h"
#include "encoder/core/qsvencoderimpl.h"
#include "encoder/outputsize.h"

#include <atomic>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#if !defined(TAVELO_HAVE_MFX)
// Built without libmfx: an implementation that is never usable.
class QSVEncoderImpl {
public:
    bool isUsable() const { return false; }
};
#endif

namespace {

// -1 until the first probe.
std::atomic<int> g_available{-1};

// Media SDK statuses this file returns itself.
constexpr int StatusUnsupported = -3;      // no Quick Sync
constexpr int StatusNotInitialized = -8;   // encode before a successful init
constexpr int StatusInvalidParams = -15;   // sizes or rate out of range
constexpr int StatusMemory = -4;

} // namespace

bool isQSVAvailable()
{
    int cached = g_available.load();
    if (cached < 0) {
        // The temporary's constructor does the probing. No lock is held, so callers arriving
        // together may each probe and store their answer.
        cached = QSVEncoderImpl().isUsable() ? 1 : 0;
        g_available.store(cached);
    }
    return cached == 1;
}

void overrideQSVAvailable(int answer)
{
    g_available.store(answer < 0 ? -1 : (answer ? 1 : 0));
}

QSVEncoder::Plan QSVEncoder::plan(int w, int h, int frameRate, int maxLongSide, int maxShortSide)
{
    Plan p;
    // Single precision, truncated; unlike the software encoder's, no rounding to even.
    const QSize dst = fitToLimits(w, h, maxLongSide, maxShortSide);
    p.dstWidth = dst.width();
    p.dstHeight = dst.height();
    // 1366 becomes 1429 / 64 = 22 blocks, 1408 columns.
    p.planeWidth = (p.dstWidth + 63) / 64 * 64;

    // The rate follows the source area; a high frame rate or a large
    // output takes the higher column.
    const qint64 area = qint64(w) * h;
    // 1920 x 1080 is exactly 2073600 pixels and, at up to 30 frames per second, still counts as
    // low.
    const bool high = frameRate > 30 || qint64(p.dstWidth) * p.dstHeight > 2073600;
    // At 30 frames per second a 1280 x 720 source gets 1280 * 5.5 * 720 = 5068800 bits per second;
    // beyond 1296000 pixels the rate no longer grows with the area.
    if (area <= 1296000)
        p.bitRate = qint64(float(w) * (high ? 8.5f : 5.5f) * float(h));
    else
        p.bitRate = high ? 10485760 : 5242880;
    p.targetKbps = int(p.bitRate / 1000);

    p.direct = p.dstWidth == w && p.dstHeight == h;
    p.fourCC = p.direct ? FourCC_RGB4 : FourCC_NV12;
    return p;
}

QSVEncoder::QSVEncoder()
    : m_impl(std::make_unique<QSVEncoderImpl>())
{
}

QSVEncoder::~QSVEncoder()
{
    // Owners close before destroying; this keeps a forgotten close from leaking.
    close();
}

int QSVEncoder::init(int w, int h, const void *rateControl, int frameRate, int maxLongSide, int maxShortSide)
{
    Q_UNUSED(rateControl);
    // Frees what an earlier init left and clears m_ready, so any failure below leaves encode
    // refusing frames.
    close();
    m_srcWidth = w;
    m_srcHeight = h;
    // The parameter block carries 16-bit sizes and rates.
    if (w <= 0 || h <= 0 || w > 0xffff || h > 0xffff || frameRate <= 0 || frameRate > 0xffff || maxLongSide <= 0
        || maxShortSide <= 0) {
        LOG_DEBUG() << " Init encoder failed." << StatusInvalidParams;
        return StatusInvalidParams;
    }
    const Plan p = plan(w, h, frameRate, maxLongSide, maxShortSide);
    m_dstWidth = p.dstWidth;
    m_dstHeight = p.dstHeight;
    if (m_dstWidth <= 0 || m_dstHeight <= 0) {
        LOG_DEBUG() << " Init encoder failed." << StatusInvalidParams;
        return StatusInvalidParams;
    }

    // The planar frame that scaled pictures are converted into: as wide as
    // the encoder's (64-aligned) surface, so the picture is stretched to it.
    m_picture = av_frame_alloc();
    m_header = static_cast<uchar *>(av_mallocz(1024));
    m_headerLength = 0;
    // A failed frame allocation gives -1 here, which leaves the buffer null; the single check
    // below catches each failure and close frees whatever was obtained.
    const int bytes = m_picture ? av_image_get_buffer_size(AV_PIX_FMT_YUV420P, p.planeWidth, m_dstHeight, 1) : -1;
    m_pictureBuffer = bytes > 0 ? static_cast<uchar *>(av_malloc(size_t(bytes))) : nullptr;
    m_scaler = sws_getContext(w, h, AV_PIX_FMT_BGRA, p.planeWidth, m_dstHeight, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR,
                              nullptr, nullptr, nullptr);
    if (!m_picture || !m_header || !m_pictureBuffer || !m_scaler) {
        LOG_DEBUG() << " Init encoder failed." << StatusMemory;
        close();
        return StatusMemory;
    }
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = p.planeWidth;
    m_picture->height = m_dstHeight;
    m_picture->pts = 0;
    // The frame's planes now point into m_pictureBuffer, which the frame does not own; close
    // therefore frees the two separately.
    av_image_fill_arrays(m_picture->data, m_picture->linesize, m_pictureBuffer, AV_PIX_FMT_YUV420P, p.planeWidth,
                         m_dstHeight, 1);

    m_direct = p.direct;
    int status = StatusUnsupported;
#if defined(TAVELO_HAVE_MFX)
    {
        QSVInitParams block;
        block.dstWidth = quint16(m_dstWidth);
        block.dstHeight = quint16(m_dstHeight);
        block.srcWidth = quint16(w);
        block.srcHeight = quint16(h);
        // Limited before the cast, which would otherwise wrap a larger rate to a small one.
        block.targetKbps = quint16(qMin(p.targetKbps, 0xffff));
        block.frameRate = quint16(frameRate);
        block.fourCC = p.fourCC;
        block.header = m_header;
        block.headerLength = &m_headerLength;
        // May change m_direct: false if the encoder wants NV12 after all, true if the
        // implementation scales BGRA itself.
        status = m_impl->initEncoder(block, &m_direct);
    }
#endif
    if (status != 0) {
        LOG_DEBUG() << " Init encoder failed." << status;
        return status;
    }
    LOG_DEBUG() << " Init encoder result: " << m_direct;
    m_ready = true;
    return 0;
}

int QSVEncoder::getHeader(uchar *buffer, int *length)
{
    // The result is 0 even when there is nothing to copy, and *length then stays as it was, so the
    // caller has to preset it. buffer must hold the whole header.
    if (buffer && length && m_header && m_headerLength > 0) {
        memcpy(buffer, m_header, size_t(m_headerLength));
        *length = m_headerLength;
    }
    return 0;
}

int QSVEncoder::encode(const uchar *frame, uchar *out, int *length, int keyFrameHint)
{
    Q_UNUSED(keyFrameHint);
    if (!m_ready)
        return StatusNotInitialized;
    // Null arguments count as success without output; *length is not touched.
    if (!frame || !out || !length)
        return 0;
#if defined(TAVELO_HAVE_MFX)
    if (m_direct)
        return m_impl->encodeRGB(frame, out, OutputBufferSize, length);
    const uint8_t *planes[1] = {frame};
    // Source rows are tightly packed: 1920 pixels make a stride of 7680 bytes.
    const int strides[1] = {m_srcWidth * 4};
    sws_scale(m_scaler, planes, strides, 0, m_srcHeight, m_picture->data, m_picture->linesize);
    const uchar *const yuv[3] = {m_picture->data[0], m_picture->data[1], m_picture->data[2]};
    const int yuvStrides[3] = {m_picture->linesize[0], m_picture->linesize[1], m_picture->linesize[2]};
    return m_impl->encodeYUV(yuv, yuvStrides, out, OutputBufferSize, length);
#else
    return StatusNotInitialized;
#endif
}

int QSVEncoder::close()
{
    if (m_scaler) {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    if (m_picture)
        av_frame_free(&m_picture);
    // av_freep accepts a null pointer and clears the member, so a repeated close frees nothing
    // twice.
    av_freep(&m_pictureBuffer);
    av_freep(&m_header);
    m_headerLength = 0;
    m_ready = false;
#if defined(TAVELO_HAVE_MFX)
    if (m_impl)
        m_impl->release();
#endif
    return 0;
}
