#pragma once

#include <cstddef>
#include <cstdint>

// What the RTSP-style server and its sound receivers call. The record is
// copied into the server and into every sound receiver; an empty entry is
// skipped, except the three sound entries audio_init, audio_process and
// audio_destroy, which the server requires.
//
// Threads: entries 1 to 4 run on the server's listener thread; the sound
// entries run on the thread of the sound receiver they belong to (one per
// RTSP connection), audio_init first and audio_destroy last.

// A sound stream as it starts (one per type-96 SETUP).
struct raop_audio_format {
    int bits;                  // 16
    int channels;              // 2
    int sample_rate;           // 44100
    int codec;                 // 2: AAC-ELD, raw access units with AudioSpecificConfig F8 E8 50 00
    unsigned short data_port;  // the local UDP ports the SETUP reply announced
    unsigned short control_port;
    unsigned short timing_port;
    // The AES key and IV of an ANNOUNCE, when the stream came from one;
    // lengths 0 otherwise. The sound of a mirror session is not encrypted.
    unsigned char aes_key[16];
    int aes_key_length;
    unsigned char aes_iv[16];
    int aes_iv_length;
};

struct raop_callbacks_t {
    void *cls;                                                  // 0: handed to entries 5 to 13
    void (*video_setup)(void *owner, const char *peer);         // 1: SETUP of the video stream (type 110)
    void (*video_close)(void *owner, const char *peer);         // 2: TEARDOWN of type 110
    void (*stopped_by_server)(void *owner, const char *peer);   // 3: TEARDOWN of type 119: the box stopped mirroring
    void (*heartbeat)(void *owner, const char *peer);           // 4: OPTIONS

    // 5: a sound stream starts; returns the session handed to the entries below.
    void *(*audio_init)(void *cls, const raop_audio_format *format);
    // 6: one sound datagram as received: a 12-byte RTP header (sequence
    // number big-endian at bytes 2-3, timestamp at 4-7, SSRC at 8-11) and one
    // raw access unit. Datagrams arrive in network order, with gaps and
    // repeats: putting them in order, filling gaps and decoding is the
    // session's job. A retransmitted datagram comes here too, without the
    // 4-byte prefix of its control datagram.
    void (*audio_process)(void *cls, void *session, const uint8_t *datagram, size_t size);
    // 7: the stream ended (connection closed, TEARDOWN, replaced); last call.
    void (*audio_destroy)(void *cls, void *session);
    // 8: FLUSH: drop what is queued before `next_sequence` (-1: everything).
    void (*audio_flush)(void *cls, void *session, int next_sequence);
    void (*audio_set_volume)(void *cls, void *session, float volume_db);                       // 9: -144 to 0
    void (*audio_set_metadata)(void *cls, void *session, const void *data, size_t size);       // 10: DMAP
    void (*audio_set_coverart)(void *cls, void *session, const void *data, size_t size);       // 11: JPEG/PNG
    void (*audio_remote_control_id)(void *cls, const char *dacp_id, const char *active_remote); // 12
    void (*audio_set_progress)(void *cls, void *session, unsigned int start, unsigned int curr,
                               unsigned int end);                                              // 13
    void *owner; // handed to entries 1 to 4
};
