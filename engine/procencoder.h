#pragma once

#include <QSize>
#include <QtGlobal>

// A procedural variant of the software H.264 encoder (x264 through
// libavcodec) whose rate settings come from the caller. A source larger
// than 1920 x 1080 in area is scaled down to fit 1920 x 1080 (1080 x 1920
// when portrait), whatever size was asked for.
struct ProcEncoder;

struct ProcEncoderSettings {
    int srcWidth = 0;
    int srcHeight = 0;
    int outWidth = 0; // used when the source is at most 1920 x 1080 in area
    int outHeight = 0;
    qint64 bitRate = 4000000;
    int frameRate = 20; // not capped
    int gopSize = 20;
    float qblur = 0.5f;
    float qcompress = 0.5f;
    float maxRateFactor = 1.0f;    // maximum rate = bit rate x this
    float bufferSizeFactor = 1.0f; // buffer size = bit rate x this
};

// The output size for a source and a requested size; sides rounded up to even.
QSize procEncoderOutputSize(int srcWidth, int srcHeight, int outWidth, int outHeight);

// Null when the encoder cannot be opened.
ProcEncoder *createProcEncoder(const ProcEncoderSettings &settings);
QSize procEncoderSize(const ProcEncoder *encoder);
// Encodes one BGRA frame (stride srcWidth x 4). *length holds the output
// buffer's capacity on entry and the encoded size (0 for none, or when it
// does not fit) on return. 0, or negative on an encoder error.
int encodeProcFrame(ProcEncoder *encoder, const uchar *source, uchar *output, int *length);
void freeProcEncoder(ProcEncoder *encoder);
