#pragma once

#include "encoder/iscreenencoder.h"
#include "encoder/skipframes.h"

#include <QtGlobal>

struct AVCodec;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// The software encoder: x264 through libavcodec. Frames are converted from
// BGRA to planar YUV 4:2:0 in one pass when no scaling is needed or when
// the output is exactly half the frame in both directions (a box filter
// fused into the conversion), else with libswscale's fast bilinear scaler.
// An unchanged frame is not converted again, of a frame that changed in
// some rows only those rows are (on the one-pass roads), and once x264 has
// skipped every macroblock of a frame, its further repeats are written
// without x264 (see SkipFrames).
class FFEncoder : public IScreenEncoder {
public:
    // Errors of init (negative; a codec library error code is passed on as it is).
    enum : int {
        ErrorBadSize = -1001,        // a side or limit of 0 or less
        ErrorEncoderMissing = -1002, // libavcodec has no "libx264"
        ErrorNoMemory = -1003,
        ErrorScaler = -1004,
        ErrorNotOpen = -1005, // encode on an encoder that init did not open
        ErrorRenumber = -1006 // a frame that cannot follow the repeats written before it
    };

    // The output size and the rate settings init chooses.
    struct Plan {
        int dstWidth = 0;
        int dstHeight = 0;
        int frameRate = 0; // capped at 20
        qint64 bitRate = 0;
        qint64 maxRate = 0;
        int bufferSize = 0;
        int gopSize = 0;
    };
    static Plan plan(int srcWidth, int srcHeight, bool rateGiven, int frameRate, int maxLongSide, int maxShortSide);

    FFEncoder();
    ~FFEncoder() override;

    int init(int srcWidth, int srcHeight, const void *rateControl, int frameRate, int maxLongSide,
             int maxShortSide) override;
    int getHeader(uchar *buffer, int *length) override;
    int encode(const uchar *frame, uchar *out, int *length, int keyFrameHint) override;
    int encodeUnchanged(const uchar *frame, uchar *out, int *length, int keyFrameHint) override;
    int encodeChangedRows(const uchar *frame, int top, int bottom, uchar *out, int *length, int keyFrameHint) override;
    int srcWidth() override { return m_srcWidth; }
    int srcHeight() override { return m_srcHeight; }
    int dstWidth() override { return m_dstWidth; }
    int dstHeight() override { return m_dstHeight; }
    int close() override;

    // The open codec context (null before init and after close).
    const AVCodecContext *codecContext() const { return m_context; }
    // The picture x264 was given last (tests).
    const AVFrame *picture() const { return m_picture; }
    // Repeats written without x264 since init.
    qint64 repeatsWritten() const { return m_skip.repeatsWritten(); }

    // How a frame becomes the picture (tests): at its own size, halved by
    // the box filter, or through libswscale.
    enum class Conversion { Direct, Half, Scaler };
    Conversion conversion() const { return m_conversion; }

private:
    // Converts the frame's rows [top, bottom) into the picture (all of it
    // on the scaler's road); false when the picture cannot be written.
    bool convertRows(const uchar *frame, int top, int bottom);
    // Converts those rows and encodes the picture.
    int convertAndEncode(const uchar *frame, int top, int bottom, uchar *out, int *length);
    // Encodes the picture as it stands; repeated: it holds the previous frame.
    int encodePicture(uchar *out, int *length, bool repeated);

    const AVCodec *m_codec = nullptr;
    AVCodecContext *m_context = nullptr;
    AVFrame *m_picture = nullptr;
    AVPacket *m_packet = nullptr;
    SwsContext *m_scaler = nullptr; // only on the scaler's road
    Conversion m_conversion = Conversion::Direct;
    bool m_pictureFilled = false; // the picture holds a converted frame
    SkipFrames m_skip;
    int m_srcWidth = 0;
    int m_srcHeight = 0;
    int m_dstWidth = 0;
    int m_dstHeight = 0;
};
