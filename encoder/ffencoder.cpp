#include "encoder/ffencoder.h"

#include "core/logger.h"
#include "encoder/bgratoi420.h"
#include "encoder/outputsize.h"
#include "encoder/x264setup.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

FFEncoder::Plan FFEncoder::plan(int w, int h, bool rateGiven, int frameRate, int maxLongSide, int maxShortSide)
{
    Plan p;
    // The ratio is worked out in single precision; YUV 4:2:0 needs even sides.
    const QSize dst = roundedUpToEven(fitToLimits(w, h, maxLongSide, maxShortSide));
    p.dstWidth = dst.width();
    p.dstHeight = dst.height();

    p.frameRate = qMin(frameRate, 20);
    p.gopSize = p.frameRate * 43200;

    // The bit rate follows the source area, whatever the output size.
    const qint64 area = qint64(w) * h;
    if (area <= 1296000)
        p.bitRate = qint64(float(w) * 5.5f * float(h));
    else if (area < 8294400)
        p.bitRate = 5242880;
    else
        p.bitRate = 13631488;
    if (rateGiven) {
        p.maxRate = qint64(float(p.bitRate) * 1.0f);
        p.bufferSize = int(float(p.bitRate) * 1.0f);
    } else {
        p.maxRate = qint64(float(p.bitRate) * 0.7f);
        p.bufferSize = int(float(p.bitRate) * 0.5f);
    }
    return p;
}

FFEncoder::FFEncoder() = default;

FFEncoder::~FFEncoder()
{
    // Owners close before destroying; this only keeps a forgotten close from leaking.
    close();
}

int FFEncoder::init(int w, int h, const void *rateControl, int frameRate, int maxLongSide, int maxShortSide)
{
    close();
    m_srcWidth = w;
    m_srcHeight = h;
    if (w <= 0 || h <= 0 || frameRate <= 0 || maxLongSide <= 0 || maxShortSide <= 0) {
        LOG_DEBUG() << "FFEncoder::init bad size" << w << h << frameRate << maxLongSide << maxShortSide;
        return ErrorBadSize;
    }
    const Plan p = plan(w, h, rateControl != nullptr, frameRate, maxLongSide, maxShortSide);
    m_dstWidth = p.dstWidth;
    m_dstHeight = p.dstHeight;

    av_log_set_level(AV_LOG_QUIET);
    m_codec = avcodec_find_encoder_by_name("libx264");
    if (!m_codec) {
        LOG_DEBUG() << "FFEncoder::init" << "libx264 not found";
        return ErrorEncoderMissing;
    }
    m_context = avcodec_alloc_context3(m_codec);
    if (!m_context) {
        close();
        return ErrorNoMemory;
    }
    AVCodecContext *c = m_context;
    c->width = m_dstWidth;
    c->height = m_dstHeight;
    c->bit_rate = p.bitRate;
    c->time_base = AVRational{1, p.frameRate};
    c->framerate = AVRational{p.frameRate, 1};
    c->gop_size = p.gopSize;
    c->keyint_min = p.frameRate;
    c->qcompress = rateControl ? 1.0f : 0.5f;
    c->qblur = 0.5f;
    c->rc_max_rate = p.maxRate;
    c->rc_buffer_size = p.bufferSize;
    const int opened = openLowLatencyX264(c, m_codec);
    if (opened < 0) {
        LOG_DEBUG() << "FFEncoder::init" << "avcodec_open2 failed" << opened;
        close();
        return opened;
    }

    m_picture = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_picture || !m_packet) {
        close();
        return ErrorNoMemory;
    }
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = m_dstWidth;
    m_picture->height = m_dstHeight;
    m_picture->pts = 0;
    // A reference-counted picture: the codec library takes a reference
    // instead of a copy, and drops it before encode() returns.
    if (av_frame_get_buffer(m_picture, 0) < 0) {
        close();
        return ErrorNoMemory;
    }

    // A frame of the output size, or of exactly twice it in both directions,
    // is converted by our own one-pass converter (several times faster
    // than the general scaler); any other is scaled with fast bilinear
    // filtering.
    m_skip.setConfiguration(c->extradata, c->extradata_size);
    if (w == m_dstWidth && h == m_dstHeight) {
        m_conversion = Conversion::Direct;
        return 0;
    }
    if (w == 2 * m_dstWidth && h == 2 * m_dstHeight) {
        m_conversion = Conversion::Half;
        return 0;
    }
    m_conversion = Conversion::Scaler;
    m_scaler = sws_getContext(w, h, AV_PIX_FMT_BGRA, m_dstWidth, m_dstHeight, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR,
                              nullptr, nullptr, nullptr);
    if (!m_scaler) {
        LOG_DEBUG() << "FFEncoder::init" << "sws_getContext failed";
        close();
        return ErrorScaler;
    }
    return 0;
}

int FFEncoder::getHeader(uchar *buffer, int *length)
{
    if (buffer && length) {
        if (m_context && m_context->extradata && m_context->extradata_size > 0) {
            memcpy(buffer, m_context->extradata, size_t(m_context->extradata_size));
            *length = m_context->extradata_size;
        } else {
            *length = 0;
        }
    }
    return 0;
}

bool FFEncoder::convertRows(const uchar *frame, int top, int bottom)
{
    if (av_frame_make_writable(m_picture) < 0)
        return false;
    uchar *const *planes = m_picture->data;
    const int *strides = m_picture->linesize;
    const int stride = m_srcWidth * 4;
    switch (m_conversion) {
    case Conversion::Direct: {
        // Whole row pairs: a chroma row covers two.
        const int from = qBound(0, top & ~1, m_srcHeight), to = qBound(0, (bottom + 1) & ~1, m_srcHeight);
        if (from < to)
            bgraToI420(frame + qint64(from) * stride, stride, m_srcWidth, to - from, planes[0] + qint64(from) * strides[0],
                       strides[0], planes[1] + qint64(from / 2) * strides[1], strides[1],
                       planes[2] + qint64(from / 2) * strides[2], strides[2]);
        return true;
    }
    case Conversion::Half: {
        // Whole groups of four source rows: two output rows and their chroma row.
        const int from = qBound(0, top & ~3, m_srcHeight), to = qBound(0, (bottom + 3) & ~3, m_srcHeight);
        if (from < to)
            bgraToI420Half(frame + qint64(from) * stride, stride, m_dstWidth, (to - from) / 2,
                           planes[0] + qint64(from / 2) * strides[0], strides[0],
                           planes[1] + qint64(from / 4) * strides[1], strides[1],
                           planes[2] + qint64(from / 4) * strides[2], strides[2]);
        return true;
    }
    case Conversion::Scaler: {
        const uint8_t *source[1] = {frame};
        const int sourceStrides[1] = {stride};
        sws_scale(m_scaler, source, sourceStrides, 0, m_srcHeight, m_picture->data, m_picture->linesize);
        return true;
    }
    }
    return false;
}

int FFEncoder::encode(const uchar *frame, uchar *out, int *length, int keyFrameHint)
{
    Q_UNUSED(keyFrameHint);
    return convertAndEncode(frame, 0, m_srcHeight, out, length);
}

int FFEncoder::encodeChangedRows(const uchar *frame, int top, int bottom, uchar *out, int *length, int keyFrameHint)
{
    Q_UNUSED(keyFrameHint);
    // Only a picture that holds the previous frame can be mended row by row.
    if (!m_pictureFilled)
        return convertAndEncode(frame, 0, m_srcHeight, out, length);
    return convertAndEncode(frame, top, bottom, out, length);
}

int FFEncoder::convertAndEncode(const uchar *frame, int top, int bottom, uchar *out, int *length)
{
    if (!m_context || !m_picture || !m_packet || (m_conversion == Conversion::Scaler && !m_scaler))
        return ErrorNotOpen;
    if (!frame || !out || !length)
        return 0;
    // A new picture: nothing written for the old one may stand in for it.
    m_skip.pictureChanged();
    m_pictureFilled = false;
    if (!convertRows(frame, top, bottom))
        return 0;
    m_pictureFilled = true;
    return encodePicture(out, length, false);
}

int FFEncoder::encodeUnchanged(const uchar *frame, uchar *out, int *length, int keyFrameHint)
{
    if (!m_context || !m_picture || !m_packet || (m_conversion == Conversion::Scaler && !m_scaler))
        return ErrorNotOpen;
    if (!out || !length)
        return 0;
    if (!m_pictureFilled)
        return encode(frame, out, length, keyFrameHint);
    const int repeat = m_skip.writeRepeat(out, OutputBufferSize);
    if (repeat > 0) {
        // x264 did not see this frame; the next one it sees comes as much later.
        m_picture->pts += 1;
        *length = repeat;
        return 0;
    }
    // The picture (kept by make_writable even when x264 held on to it) is this frame.
    return encodePicture(out, length, true);
}

int FFEncoder::encodePicture(uchar *out, int *length, bool repeated)
{
    m_picture->pts += 1;
    if (avcodec_send_frame(m_context, m_picture) < 0)
        return 0;
    int total = 0;
    bool produced = false;
    while (avcodec_receive_packet(m_context, m_packet) >= 0) {
        if (m_packet->size > OutputBufferSize - total) {
            printf("Frame too large for buffer (size: %d needed: %d)\n", OutputBufferSize, m_packet->size);
            fflush(stdout);
        } else {
            memcpy(out + total, m_packet->data, size_t(m_packet->size));
            total += m_packet->size;
            produced = true;
        }
        av_packet_unref(m_packet);
    }
    if (!produced)
        return 0;
    // Renumbered to follow the repeats written here. A frame that cannot be
    // is an error: the stream must start again with a key picture, which
    // the caller's rebuild gives it.
    total = m_skip.takeEncoded(out, total, OutputBufferSize, repeated);
    if (total < 0)
        return ErrorRenumber;
    *length = total;
    return 0;
}

int FFEncoder::close()
{
    if (m_scaler) {
        sws_freeContext(m_scaler);
        m_scaler = nullptr;
    }
    if (m_context)
        avcodec_free_context(&m_context);
    if (m_picture)
        av_frame_free(&m_picture);
    if (m_packet)
        av_packet_free(&m_packet);
    m_codec = nullptr;
    m_conversion = Conversion::Direct;
    m_pictureFilled = false;
    m_skip = SkipFrames();
    return 0;
}
