#pragma once

#include "airplay/raop_callbacks.h"

#include <cstddef>
#include <cstdint>

// What the sound path receives from the mirror receiver (MirrorReceiver).
// One sound session per type-96 SETUP: the receiver binds three UDP ports,
// announces them in the SETUP reply, and hands every datagram that arrives
// on them to the session as it came (RTP header and one raw AAC-ELD access
// unit). Reordering, filling gaps with silence, decoding and playing are
// the sound path's work.
//
// Threads: every call of one session runs on that session's own receiving
// thread, audioInit first and audioDestroy last; while a call runs, no
// datagram is read (UDP drops what overflows the socket buffer). Sessions
// of successive connections may overlap briefly.
class MirrorSoundSink {
public:
    // A session starts: format->codec 2 is AAC-ELD at 44100 Hz, 2 channels,
    // 16 bits, 480 samples per frame, AudioSpecificConfig F8 E8 50 00. The
    // returned handle comes back in the calls below (may be null).
    virtual void *audioInit(const raop_audio_format &format) = 0;

    // One datagram of 12 to 32768 bytes: bytes 2-3 the sequence number
    // (big-endian), 4-7 the timestamp, 8-11 the SSRC, then one access
    // unit. Valid for the call only.
    virtual void audioProcess(void *session, const uint8_t *datagram, size_t size) = 0;

    // The session ended: the last call for this handle.
    virtual void audioDestroy(void *session) = 0;

    // FLUSH: drop what is queued; nextSequence is where the stream goes on
    // (-1: unknown, drop everything).
    virtual void audioFlush(void *session, int nextSequence) {}
    // The sender's volume in dB, -144 to 0.
    virtual void audioSetVolume(void *session, float volumeDb) {}
    virtual void audioSetMetadata(void *session, const void *data, size_t size) {}
    virtual void audioSetCoverart(void *session, const void *data, size_t size) {}
    virtual void audioSetProgress(void *session, unsigned int start, unsigned int current, unsigned int end) {}

protected:
    ~MirrorSoundSink() = default;
};
