#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Turns one encoded sound frame (the payload of a sound datagram) into
// 16-bit PCM. Used by one thread at a time.
class rtp_sound_decoder {
public:
    virtual ~rtp_sound_decoder() = default;
    // Decodes `payload` into `pcm`, which holds `capacity` bytes; returns
    // the PCM bytes written, 0 when the frame could not be decoded.
    virtual size_t decode(const uint8_t *payload, size_t size, uint8_t *pcm, size_t capacity) = 0;
};

// The reorder buffer of a sound stream: 32 slots indexed by the datagram's
// sequence number modulo 32, a window [first, last] of sequence numbers in
// play, and the decoder that turns each payload into PCM as it is queued,
// so that dequeuing only hands out buffers. The buffer never waits for a
// late datagram: a gap at the front of the window comes out as one frame of
// silence, and a datagram that arrives after its turn is dropped.
struct rtp_sound_buffer_t;

enum {
    RTP_SOUND_BUFFER_SLOTS = 32,
    RTP_SOUND_SLOT_BYTES = 2048,    // PCM room per slot: more than one 480-sample stereo frame
    RTP_SOUND_SILENCE_BYTES = 1920, // one frame of silence: 480 samples x 2 channels x 16 bits
};

// A buffer for a codec number: 2 (AAC-ELD, 44100 Hz, 2 channels, 480
// samples) gets the fdk-aac decoder; any other number none, and its slots
// stay empty. Null when the decoder cannot be opened.
rtp_sound_buffer_t *rtp_sound_buffer_init(int codec);
// A buffer with a decoder of the caller's (tests); null keeps payloads undecoded.
rtp_sound_buffer_t *rtp_sound_buffer_init_with(std::unique_ptr<rtp_sound_decoder> decoder);
void rtp_sound_buffer_destroy(rtp_sound_buffer_t *buffer);

// What happened to a queued datagram.
enum rtp_sound_queue_result {
    RTP_SOUND_REFUSED = -1, // shorter than 12 or longer than 32768 bytes
    RTP_SOUND_DROPPED = 0,  // its turn is over (late) or it was seen already
    RTP_SOUND_QUEUED = 1,   // decoded into its slot
};

// Queues one datagram (12-byte RTP header, sequence number big-endian at
// bytes 2-3, then one encoded frame). A number 32 or more ahead of the
// window's start restarts the window at that number.
rtp_sound_queue_result rtp_sound_buffer_queue(rtp_sound_buffer_t *buffer, const uint8_t *datagram, size_t size);

// The next frame in sequence, or null when the window is empty: its PCM
// (length may be 0 when it could not be decoded) or, for a datagram that
// never came, RTP_SOUND_SILENCE_BYTES zero bytes. The pointer stays valid
// until the next call on the buffer.
const uint8_t *rtp_sound_buffer_dequeue(rtp_sound_buffer_t *buffer, size_t *length);

// Drops everything queued. With next_seq from 0 to 65535 the window starts
// (empty) at that number, so older datagrams are late; any other value
// (such as -1) makes the buffer empty, and the next datagram starts a window.
void rtp_sound_buffer_flush(rtp_sound_buffer_t *buffer, int next_seq);
