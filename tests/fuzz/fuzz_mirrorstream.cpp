// libFuzzer target for the reassembly of the mirror receiver's video data
// connection.
//
// Input: the first byte's low three bits give how many chunk sizes follow
// (0 to 7), each size being two bytes (little-endian) plus one; bit 3 makes
// every other chunk come from a second peer. The rest is the byte stream.
// Whatever arrives, every delivered packet fits the buffer, the unread part
// never exceeds it, and a failure leaves the buffer empty.

#include "airplay/mirror_stream_parser.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void delivered(void *, const uint8_t *data, size_t size)
{
    if (size == 0 || size > MIRROR_STREAM_BUFFER_SIZE - MIRROR_PACKET_HEADER_SIZE)
        abort();
    volatile uint8_t touch = data[0] ^ data[size - 1]; // the whole payload is readable
    (void)touch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool twoPeers = data[0] & 8;
    const size_t count = std::min<size_t>(data[0] & 7, (size - 1) / 2);
    std::vector<size_t> sizes;
    for (size_t i = 0; i < count; ++i)
        sizes.push_back((size_t(data[1 + 2 * i]) | size_t(data[2 + 2 * i]) << 8) + 1);
    const uint8_t *stream = data + 1 + 2 * count;
    const size_t length = size - 1 - 2 * count;

    static const mirror_stream_callbacks callbacks = {nullptr, delivered, delivered, nullptr};
    mirror_stream_parser_t *parser = mirror_stream_parser_init(&callbacks);
    size_t next = 0;
    bool second = false;
    for (size_t pos = 0; pos < length; next = sizes.empty() ? 0 : (next + 1) % sizes.size()) {
        const size_t chunk = sizes.empty() ? length : std::min(sizes[next], length - pos);
        const char *peer = twoPeers && second ? "10.0.0.3" : "10.0.0.2";
        second = !second;
        if (mirror_stream_parse(parser, peer, stream + pos, chunk) < 0 && mirror_stream_buffered(parser) != 0)
            abort();
        if (mirror_stream_buffered(parser) > MIRROR_STREAM_BUFFER_SIZE)
            abort();
        pos += chunk;
    }
    mirror_stream_parser_destroy(parser);
    return 0;
}
