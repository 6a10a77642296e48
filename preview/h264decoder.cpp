#include "preview/h264decoder.h"

#include "core/logger.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <sched.h>

#include <cstring>

namespace {

// Logical processors this process may run on.
int processorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

} // namespace

H264Decoder::H264Decoder() : m_frame(av_frame_alloc()), m_received(av_frame_alloc()), m_packet(av_packet_alloc()) {}

H264Decoder::~H264Decoder()
{
    avcodec_free_context(&m_context);
    av_frame_free(&m_frame);
    av_frame_free(&m_received);
    av_packet_free(&m_packet);
}

bool H264Decoder::setCodecParam(const QByteArray &config)
{
    QMutexLocker lock(&m_mutex);
    // The last picture stays usable: its buffers are reference-counted.
    avcodec_free_context(&m_context);

    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) {
        LOG_ERROR() << "H264Decoder::setCodecParam" << "decoder open failed" << "no H.264 decoder";
        return false;
    }
    AVCodecContext *context = avcodec_alloc_context3(codec);
    if (!context)
        return false;
    context->codec_type = AVMEDIA_TYPE_VIDEO;
    context->codec_id = AV_CODEC_ID_H264;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->width = 1920;
    context->height = 1080;
    context->flags2 |= AV_CODEC_FLAG2_FAST;
    // Low delay: a picture comes out for the packet that completes it. It
    // also turns frame threading off, so slice threads do the parallel work.
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    context->thread_count = processorCount();
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    context->max_pixels = MaxPicturePixels;
    context->extradata = static_cast<uint8_t *>(av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) {
        avcodec_free_context(&context);
        return false;
    }
    memcpy(context->extradata, config.constData(), size_t(config.size()));
    context->extradata_size = config.size();

    if (avcodec_open2(context, codec, nullptr) < 0) {
        LOG_ERROR() << "H264Decoder::setCodecParam" << "decoder open failed";
        avcodec_free_context(&context);
        return false;
    }
    m_context = context;
    ++m_opens;
    LOG_DEBUG() << qPrintable(QStringLiteral("**************Video decoder found:%1")
                                  .arg(quintptr(context), 0, 16));
    return true;
}

bool H264Decoder::decode(const QByteArray &packet, qint64 number)
{
    QMutexLocker lock(&m_mutex);
    if (!m_context || packet.isEmpty())
        return false;
    // av_new_packet zeroes the padding the bitstream reader may look into.
    if (av_new_packet(m_packet, packet.size()) < 0)
        return false;
    memcpy(m_packet->data, packet.constData(), size_t(packet.size()));
    m_packet->pts = number;
    const int sent = avcodec_send_packet(m_context, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0 && sent != AVERROR(EAGAIN))
        return false;
    bool got = false;
    // Normally one picture per packet; keep the last if there are more.
    // (A failing receive unreferences its frame, hence the second one.)
    while (avcodec_receive_frame(m_context, m_received) == 0) {
        av_frame_unref(m_frame);
        av_frame_move_ref(m_frame, m_received);
        got = true;
    }
    return got;
}

bool H264Decoder::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_context != nullptr;
}

int H264Decoder::openCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_opens;
}
