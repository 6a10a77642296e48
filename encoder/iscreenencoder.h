#pragma once

#include <QtGlobal>

// Turns captured frames into H.264 (Annex B). Created, used, closed and
// destroyed on one thread; destroying an encoder does not close it: owners
// call close() and then destroy the object.
class IScreenEncoder {
public:
    // The caller's output buffer for encode() holds this many bytes.
    static constexpr int OutputBufferSize = 2097152;

    virtual ~IScreenEncoder() = default;

    // srcWidth x srcHeight: the BGRA frames that will be passed in. The
    // rate-control pointer is only tested for null. maxLongSide and
    // maxShortSide are the receiver's limits: the larger applies to the
    // frame's longer side. 0 on success, otherwise an error code.
    virtual int init(int srcWidth, int srcHeight, const void *rateControl, int frameRate, int maxLongSide,
                     int maxShortSide) = 0;

    // Copies the codec configuration (SPS and PPS, each after a four-byte
    // start code) into buffer and stores its length.
    virtual int getHeader(uchar *buffer, int *length) = 0;

    // Encodes one frame (BGRA, top-down, stride srcWidth x 4). 0 or more on
    // success, negative on error. When a compressed frame came out its bytes
    // are in out and its length is stored; otherwise the length is left as
    // it was. The key-frame hint is not read.
    virtual int encode(const uchar *frame, uchar *out, int *length, int keyFrameHint) = 0;

    // The same for a frame whose pixels are those of the previous encode()
    // or encodeUnchanged() call (the caller knows nothing changed). What the
    // stream then decodes to is the same as after encode(); an encoder may
    // do less work for it.
    virtual int encodeUnchanged(const uchar *frame, uchar *out, int *length, int keyFrameHint)
    {
        return encode(frame, out, length, keyFrameHint);
    }

    // The same for a frame whose pixels are those of the previous encode(),
    // encodeUnchanged() or encodeChangedRows() call except in the rows
    // [top, bottom) (the caller knows where the screen changed). What the
    // stream then decodes to is the same as after encode(); an encoder may
    // convert only those rows.
    virtual int encodeChangedRows(const uchar *frame, int top, int bottom, uchar *out, int *length, int keyFrameHint)
    {
        Q_UNUSED(top);
        Q_UNUSED(bottom);
        return encode(frame, out, length, keyFrameHint);
    }

    virtual int srcWidth() = 0;
    virtual int srcHeight() = 0;
    virtual int dstWidth() = 0;
    virtual int dstHeight() = 0;

    // Releases everything init created; may be called more than once.
    virtual int close() = 0;
};
