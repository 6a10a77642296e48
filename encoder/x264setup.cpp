/*
 * Sets the context's fields first, since avcodec_open2 reads them, and hands over x264's own
 * settings by name.
 */
#include "encoder/x264setup.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/dict.h>
}

int openLowLatencyX264(AVCodecContext *c, const AVCodec *codec)
{
    c->flags2 |= AV_CODEC_FLAG2_FAST;
    c->thread_count = av_cpu_count();
    c->thread_type = FF_THREAD_SLICE;
    c->flags |= AV_CODEC_FLAG_LOW_DELAY | AV_CODEC_FLAG_GLOBAL_HEADER;
    c->max_b_frames = 0;
    c->refs = 1;
    c->pix_fmt = AV_PIX_FMT_YUV420P;

    AVDictionary *options = nullptr;
    av_dict_set(&options, "preset", "superfast", 0);
    av_dict_set(&options, "tune", "zerolatency", 0);
    const int opened = avcodec_open2(c, codec, &options);
    // avcodec_open2 leaves the entries it did not use in the dictionary, so it is freed after
    // success and failure alike.
    av_dict_free(&options);
    return opened;
}
