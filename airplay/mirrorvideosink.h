#pragma once

#include <cstddef>
#include <cstdint>

// What a preview receives from the mirror receiver (MirrorReceiver): the
// receiver box's H.264 stream and the news that it stopped mirroring.
//
// Threads: setCodecParam and pushVideoData run on the stream server's
// thread, one after the other in stream order; onStoppedByServer runs on
// the RTSP-style server's thread. None of them runs on the GUI thread.
class MirrorVideoSink {
public:
    // A codec configuration: the H.264 SPS and PPS as an Annex-B byte
    // stream (start codes included), usable as decoder extradata. Sent
    // before the first frame and again before every re-initialisation of
    // the sender's encoder. The bytes are valid for the call only.
    virtual void setCodecParam(const uint8_t *data, size_t size) = 0;

    // One encoded frame, Annex-B. The bytes are valid for the call only.
    // This call may block (a decoder queue that is full): the stream server
    // then stops reading and TCP slows the sender. A blocked call must
    // return before the sink is detached (close the queue first).
    virtual void pushVideoData(const uint8_t *data, size_t size) = 0;

    // The box ended the mirror by itself (TEARDOWN of stream type 119):
    // the preview reports loading status 4.
    virtual void onStoppedByServer() = 0;

protected:
    ~MirrorVideoSink() = default;
};
