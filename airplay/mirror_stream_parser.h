#pragma once

#include <cstddef>
#include <cstdint>

// Cuts the byte stream of the video data connection back into packets: a
// 128-byte header (bytes 0-3 the payload length and bytes 4-5 the type,
// both little-endian; the rest is not looked at) and the payload. Type
// 0x0100 is a codec configuration (H.264 SPS and PPS in Annex-B form), type
// 0x0101 one Annex-B frame; other types are taken from the stream and
// dropped. Reassembly happens in one 2 MiB buffer, so a packet may be at most
// 2 MiB including its header.
#define MIRROR_PACKET_HEADER_SIZE 128
#define MIRROR_STREAM_BUFFER_SIZE (2 * 1024 * 1024)
#define MIRROR_PACKET_CODEC 0x0100
#define MIRROR_PACKET_FRAME 0x0101

// Where whole packets go. Called on the thread that feeds the parser; the
// pointer is valid for the call only (copy what you keep).
struct mirror_stream_callbacks {
    void *cls;
    void (*codec_param)(void *cls, const uint8_t *data, size_t size);
    void (*video_data)(void *cls, const uint8_t *data, size_t size);
    void (*log)(void *cls, const char *message); // may be null
};

struct mirror_stream_parser_t;

mirror_stream_parser_t *mirror_stream_parser_init(const mirror_stream_callbacks *callbacks);
void mirror_stream_parser_destroy(mirror_stream_parser_t *parser);

// Feeds one chunk received from `peer` (its address as text). Bytes from
// another peer than the last one first empty the buffer. Returns 0, or -1
// when a header announces a payload that can never fit the buffer: the
// buffer is then empty again and the caller closes that connection (the
// sender reconnects and starts with a fresh codec configuration).
int mirror_stream_parse(mirror_stream_parser_t *parser, const char *peer, const uint8_t *data, size_t size);

// Empties the buffer and forgets the peer.
void mirror_stream_reset(mirror_stream_parser_t *parser);

// Bytes waiting in the buffer (for tests).
size_t mirror_stream_buffered(const mirror_stream_parser_t *parser);
