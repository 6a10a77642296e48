/*
 * Turns BGRA frames into H.264 by scaling them into a YUV 4:2:0 picture and passing that to
 * libx264 through libavcodec. Creation fixes the sizes and rates and builds the context, picture,
 * packet and scaler, which each encode call then reuses. The picture's timestamp carries on from
 * call to call, so frames must be passed in display order.
 */
#include "engine/procencoder.h"

#include "encoder/outputsize.h"
#include "encoder/x264setup.h"
#include "engine/debugprint.h"

#include <cstdio>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

struct ProcEncoder {
    int srcWidth = 0;
    int srcHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    AVCodecContext *context = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;

    // Also cleans up after a creation that failed halfway: the libav free functions accept members
    // that are still null.
    ~ProcEncoder()
    {
        if (scaler)
            sws_freeContext(scaler);
        avcodec_free_context(&context);
        av_frame_free(&picture);
        av_packet_free(&packet);
    }
};

QSize procEncoderOutputSize(int srcWidth, int srcHeight, int outWidth, int outHeight)
{
    // Larger than 1920 x 1080 in area: scaled to fit, whatever size was asked for.
    const bool tooLarge = qint64(srcWidth) * srcHeight > 1920 * 1080;
    // The area decides, not the sides: 1000 x 2000 is 2000000 pixels, under the limit of 2073600,
    // and keeps the requested size, while 2560 x 1440 is scaled.
    return roundedUpToEven(tooLarge ? fitToLimits(srcWidth, srcHeight, 1920, 1080) : QSize(outWidth, outHeight));
}

ProcEncoder *createProcEncoder(const ProcEncoderSettings &s)
{
    if (s.srcWidth <= 0 || s.srcHeight <= 0 || s.frameRate <= 0)
        return nullptr;
    const QSize out = procEncoderOutputSize(s.srcWidth, s.srcHeight, s.outWidth, s.outHeight);
    if (out.width() <= 0 || out.height() <= 0)
        return nullptr;
    debugPrint("encoder video width: %d ,height : %d \n", out.width(), out.height());
    const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return nullptr;
    auto *e = new ProcEncoder;
    e->srcWidth = s.srcWidth;
    e->srcHeight = s.srcHeight;
    e->outWidth = out.width();
    e->outHeight = out.height();
    e->context = avcodec_alloc_context3(codec);
    e->picture = av_frame_alloc();
    e->packet = av_packet_alloc();
    if (!e->context || !e->picture || !e->packet) {
        delete e;
        return nullptr;
    }
    AVCodecContext *c = e->context;
    debugPrint("Code name is %s,cpuCount is %d", codec->name, av_cpu_count());
    c->width = e->outWidth;
    c->height = e->outHeight;
    c->bit_rate = s.bitRate;
    // One tick is one frame, which is why encoding advances the timestamp by 1.
    c->time_base = AVRational{1, s.frameRate};
    c->framerate = AVRational{s.frameRate, 1};
    c->gop_size = s.gopSize;
    c->qblur = s.qblur;
    c->qcompress = s.qcompress;
    c->rc_max_rate = qint64(float(s.bitRate) * s.maxRateFactor);
    c->rc_buffer_size = int(float(s.bitRate) * s.bufferSizeFactor);
    const int opened = openLowLatencyX264(c, codec);
    // av_frame_get_buffer below sizes the planes from these fields, so they must be set first.
    e->picture->format = AV_PIX_FMT_YUV420P;
    e->picture->width = e->outWidth;
    e->picture->height = e->outHeight;
    e->picture->pts = 0;
    e->scaler = sws_getContext(e->srcWidth, e->srcHeight, AV_PIX_FMT_BGRA, e->outWidth, e->outHeight,
                               AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (opened < 0 || av_frame_get_buffer(e->picture, 0) < 0 || !e->scaler) {
        delete e;
        return nullptr;
    }
    return e;
}

QSize procEncoderSize(const ProcEncoder *e)
{
    return e ? QSize(e->outWidth, e->outHeight) : QSize();
}

int encodeProcFrame(ProcEncoder *e, const uchar *source, uchar *output, int *length)
{
    if (!e || !source || !output || !length)
        return -1;
    const int capacity = *length;
    *length = 0;
    // The encoder may still hold a reference to the previous picture; in that case this makes a
    // private copy, so scaling does not overwrite pixels still in use.
    if (av_frame_make_writable(e->picture) < 0)
        return -1;
    const uint8_t *planes[1] = {source};
    const int strides[1] = {e->srcWidth * 4};
    sws_scale(e->scaler, planes, strides, 0, e->srcHeight, e->picture->data, e->picture->linesize);
    e->picture->pts += 1;
    if (avcodec_send_frame(e->context, e->picture) < 0)
        return -1;
    // A negative result ends the loop, including the normal case where the encoder wants more
    // input; with no packet ready the call returns 0 and a length of 0.
    while (avcodec_receive_packet(e->context, e->packet) >= 0) {
        // Packets are appended one after another. With a capacity of 1000 and 700 bytes stored, a
        // 400-byte packet is dropped whole and the length stays 700.
        if (e->packet->size > capacity - *length) {
            printf("Frame too large for buffer (size: %d needed: %d)\n", capacity, e->packet->size);
            fflush(stdout);
        } else {
            std::memcpy(output + *length, e->packet->data, size_t(e->packet->size));
            *length += e->packet->size;
        }
        av_packet_unref(e->packet);
    }
    return 0;
}

void freeProcEncoder(ProcEncoder *e)
{
    delete e;
}
