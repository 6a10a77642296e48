#pragma once

#include <QtGlobal>

// A capture back-end of the casting engine. A frame is 32 bits per pixel in
// the byte order blue, green, red and a fourth byte that carries no colour,
// rows top-down without padding (stride = width x 4). The buffer belongs to
// the grabber and stays valid until the next grab that changes the frame
// size or the grabber's destruction; it is writable (the mirroring loop
// copies frames of the same size into it, and then says so with
// bufferOverwritten()). A grabber is created, used and destroyed on one
// thread.
class IScreenGrabber {
public:
    virtual ~IScreenGrabber() = default;

    // Captures one frame: the frame buffer, or null when there is no frame this time.
    virtual uchar *grab() = 0;
    // The frame buffer (what a successful grab returns).
    virtual uchar *data() = 0;
    // The size of the frame buffer in bytes: width x height x 4.
    virtual int dataSize() = 0;
    // Whether grab draws the mouse pointer into the frame; read on every grab.
    virtual void setDrawCursor(bool draw) = 0;

    // True when the last grab returned the buffer without writing into it:
    // it holds what it held after the grab before (nothing new was on the
    // screen). False when the grabber cannot tell.
    virtual bool lastGrabUnchanged() { return false; }

    // When the grabber knows them: the rows [*top, *bottom) that the last
    // grab wrote into; the other rows hold what they held after the grab
    // before. False when it cannot tell (any row may have changed).
    virtual bool lastGrabChangedRows(int *top, int *bottom)
    {
        Q_UNUSED(top);
        Q_UNUSED(bottom);
        return false;
    }

    // The caller wrote a frame of its own into the buffer: the next grab
    // writes every row.
    virtual void bufferOverwritten() {}
};
