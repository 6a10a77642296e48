#include "airplay/mirror_stream_parser.h"

#include "core/lograte.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

struct mirror_stream_parser_t {
    mirror_stream_callbacks callbacks;
    std::vector<uint8_t> buffer;
    size_t start = 0; // first unread byte
    size_t end = 0;   // one past the last buffered byte
    std::string peer;
    // A sender can repeat a packet thousands of times a second; the lines
    // it causes are limited per kind.
    LogRateLimiter logLimit;
};

namespace {

void log(const mirror_stream_parser_t *parser, const char *message)
{
    if (parser->callbacks.log)
        parser->callbacks.log(parser->callbacks.cls, message);
}

// A line about the current peer's bytes, through the rate limit; `fmt`
// must be a literal.
__attribute__((format(printf, 2, 3))) void logLine(mirror_stream_parser_t *parser, const char *fmt, ...)
{
    if (!parser->callbacks.log)
        return;
    char message[160];
    const LogRateLimiter::Admission admission = parser->logLimit.admit(fmt, parser->peer.c_str());
    if (admission.startsDrops) {
        snprintf(message, sizeof message, "AirPlay too many lines like \"%.60s\" from %s; leaving them out for a while",
                 fmt, parser->peer.c_str());
        log(parser, message);
    }
    if (!admission.write)
        return;
    if (admission.droppedBefore > 0) {
        snprintf(message, sizeof message, "AirPlay %d lines like \"%.60s\" from %s were left out",
                 admission.droppedBefore, fmt, parser->peer.c_str());
        log(parser, message);
    }
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof message, fmt, args);
    va_end(args);
    log(parser, message);
}

uint32_t readLe32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Takes every whole packet from the buffer; -1 on an impossible header.
int takePackets(mirror_stream_parser_t *parser)
{
    while (parser->end - parser->start >= MIRROR_PACKET_HEADER_SIZE) {
        const uint8_t *header = parser->buffer.data() + parser->start;
        const uint32_t length = readLe32(header);
        const uint16_t type = uint16_t(header[4] | header[5] << 8);
        if (length > MIRROR_STREAM_BUFFER_SIZE - MIRROR_PACKET_HEADER_SIZE) {
            logLine(parser, "AirPlay packet of %u bytes can never fit; stream reset", length);
            mirror_stream_reset(parser);
            return -1;
        }
        if (parser->end - parser->start < MIRROR_PACKET_HEADER_SIZE + size_t(length))
            break;
        const uint8_t *payload = header + MIRROR_PACKET_HEADER_SIZE;
        parser->start += MIRROR_PACKET_HEADER_SIZE + length;
        if (length == 0)
            continue;
        if (type == MIRROR_PACKET_CODEC) {
            logLine(parser, "Recv Video sps pps data: %u", length);
            parser->callbacks.codec_param(parser->callbacks.cls, payload, length);
        } else if (type == MIRROR_PACKET_FRAME) {
            parser->callbacks.video_data(parser->callbacks.cls, payload, length);
        }
    }
    if (parser->start == parser->end)
        parser->start = parser->end = 0;
    return 0;
}

} // namespace

mirror_stream_parser_t *mirror_stream_parser_init(const mirror_stream_callbacks *callbacks)
{
    if (!callbacks || !callbacks->codec_param || !callbacks->video_data)
        return nullptr;
    mirror_stream_parser_t *parser = new mirror_stream_parser_t;
    parser->callbacks = *callbacks;
    parser->buffer.resize(MIRROR_STREAM_BUFFER_SIZE);
    return parser;
}

void mirror_stream_parser_destroy(mirror_stream_parser_t *parser)
{
    delete parser;
}

void mirror_stream_reset(mirror_stream_parser_t *parser)
{
    parser->start = parser->end = 0;
    parser->peer.clear();
}

size_t mirror_stream_buffered(const mirror_stream_parser_t *parser)
{
    return parser->end - parser->start;
}

int mirror_stream_parse(mirror_stream_parser_t *parser, const char *peer, const uint8_t *data, size_t size)
{
    if (!parser || !peer) {
        if (parser)
            log(parser, "AirPlay Handler or Request ip is NULL");
        return 0;
    }
    if (parser->peer != peer) {
        parser->start = parser->end = 0;
        parser->peer = peer;
        logLine(parser, "AirPlay Handler reset");
    }
    // Append what fits, take the packets that are whole, and go on with the
    // rest of the chunk. Every header is checked before its payload is
    // awaited, so the unread part never exceeds one packet and the buffer
    // cannot overflow.
    while (size > 0) {
        if (parser->start > 0 && parser->end + size > parser->buffer.size()) {
            memmove(parser->buffer.data(), parser->buffer.data() + parser->start, parser->end - parser->start);
            parser->end -= parser->start;
            parser->start = 0;
        }
        const size_t room = parser->buffer.size() - parser->end;
        const size_t take = size < room ? size : room;
        memcpy(parser->buffer.data() + parser->end, data, take);
        parser->end += take;
        data += take;
        size -= take;
        if (takePackets(parser) < 0)
            return -1;
    }
    return 0;
}
