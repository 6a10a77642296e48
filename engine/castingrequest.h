#pragma once

#include <QByteArray>

// A receiver's wish for the picture it is sent: the size of its window and
// a frame rate, from the video SETUP reply or an OPTIONS reply.
struct CastingRequest {
    int width = 0;
    int height = 0;
    int frameRate = 0;

    // What the encoder can take of it: a frame rate above 60 becomes 60,
    // each side is kept within 16 to 4096. Values of 0 or less stay as they
    // are (the mirroring loop ignores them). A receiver may ask for
    // anything; 100000 frames a second would leave the loop unpaced.
    CastingRequest boundedForEncoder() const;

    // An OPTIONS reply that carries a new size and frame rate: its body after
    // the first "\r\n\r\n" is a JSON object with "casting_win_width",
    // "casting_win_height", "Framerate" and "feature" (bit 0 set), and a
    // "Content-Length: " is followed by a non-zero number. A frame rate below
    // 1 gives 20. Not yet bounded.
    static bool fromOptionsReply(const QByteArray &reply, CastingRequest *request);
};
