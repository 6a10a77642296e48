#pragma once

struct AVCodec;
struct AVCodecContext;

// Opens libx264 the way every software encoder of the program runs it: one
// reference, no B-frames, slice threads on every core, low delay with the
// parameter sets kept out of the stream, planar YUV 4:2:0, the "superfast"
// preset tuned for "zerolatency". The caller sets the size, the rates, the
// time base and the GOP first. Returns avcodec_open2's result.
int openLowLatencyX264(AVCodecContext *context, const AVCodec *codec);
