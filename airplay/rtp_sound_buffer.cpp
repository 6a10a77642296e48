/*
 * Puts sound datagrams back in sequence and hands them out as PCM. Queuing checks a datagram
 * against the window that starts at first, decodes it at once into the slot its sequence number
 * selects, and moves last forward when needed; dequeuing looks at the slot for first and moves
 * first on, whether or not anything arrived there. The PCM of the slots lies in one block that
 * lives as long as the buffer, so handing out a frame copies nothing. There is no locking here, so
 * calls on one buffer must not overlap.
 */
#include "airplay/rtp_sound_buffer.h"

#include "airplay/aaceld_decoder.h"

#include <cstring>
#include <vector>

namespace {

constexpr size_t headerSize = 12;
constexpr size_t maxDatagram = 32768;
constexpr int codecAacEld = 2;

struct Slot {
    bool available = false;
    uint8_t header[2] = {};
    uint16_t seqnum = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    uint8_t *pcm = nullptr; // a slice of the buffer's block
    size_t pcmLength = 0;
};

uint16_t be16(const uint8_t *p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

uint32_t be32(const uint8_t *p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Sequence numbers wrap at 65536: a is before b when b - a, read as a
// signed 16-bit number, is positive.
bool before(uint16_t a, uint16_t b)
{
    // 65535 is before 2: the difference 65533 reads as -3.
    return int16_t(uint16_t(a - b)) < 0;
}

} // namespace

struct rtp_sound_buffer_t {
    std::unique_ptr<rtp_sound_decoder> decoder;
    bool empty = true;
    uint16_t first = 0;
    uint16_t last = 0;
    Slot slots[RTP_SOUND_BUFFER_SLOTS];
    // One block for every slot's PCM, then one frame of silence.
    std::vector<uint8_t> block = std::vector<uint8_t>(RTP_SOUND_BUFFER_SLOTS * RTP_SOUND_SLOT_BYTES
                                                      + RTP_SOUND_SILENCE_BYTES);

    uint8_t *silence() { return block.data() + RTP_SOUND_BUFFER_SLOTS * RTP_SOUND_SLOT_BYTES; }

    void clearSlots()
    {
        for (Slot &s : slots) {
            s.available = false;
            s.pcmLength = 0;
        }
    }
};

rtp_sound_buffer_t *rtp_sound_buffer_init_with(std::unique_ptr<rtp_sound_decoder> decoder)
{
    auto *buffer = new rtp_sound_buffer_t;
    buffer->decoder = std::move(decoder);
    // The slices are set once, so the block must not be resized afterwards: the slots would point
    // into freed memory.
    for (int i = 0; i < RTP_SOUND_BUFFER_SLOTS; ++i)
        buffer->slots[i].pcm = buffer->block.data() + size_t(i) * RTP_SOUND_SLOT_BYTES;
    return buffer;
}

rtp_sound_buffer_t *rtp_sound_buffer_init(int codec)
{
    std::unique_ptr<rtp_sound_decoder> decoder;
    if (codec == codecAacEld) {
        auto eld = std::make_unique<AacEldDecoder>();
        if (!eld->open())
            return nullptr;
        decoder = std::move(eld);
    }
    return rtp_sound_buffer_init_with(std::move(decoder));
}

void rtp_sound_buffer_destroy(rtp_sound_buffer_t *buffer)
{
    delete buffer;
}

rtp_sound_queue_result rtp_sound_buffer_queue(rtp_sound_buffer_t *buffer, const uint8_t *datagram, size_t size)
{
    if (size < headerSize || size > maxDatagram)
        return RTP_SOUND_REFUSED;
    const uint16_t seqnum = be16(datagram + 2);
    if (!buffer->empty && before(seqnum, buffer->first))
        return RTP_SOUND_DROPPED;
    // The cast keeps the distance right across the wrap: with first at 65530, number 4 is 10 ahead
    // and fits.
    if (!buffer->empty && uint16_t(seqnum - buffer->first) >= RTP_SOUND_BUFFER_SLOTS) {
        // Too far ahead for the slots: what was waiting is given up.
        buffer->clearSlots();
        buffer->empty = true;
    }
    Slot &slot = buffer->slots[seqnum % RTP_SOUND_BUFFER_SLOTS];
    // A repeat is dropped before the decoder gets the same frame twice.
    if (slot.available && slot.seqnum == seqnum)
        return RTP_SOUND_DROPPED;

    slot.available = true;
    memcpy(slot.header, datagram, 2);
    slot.seqnum = seqnum;
    slot.timestamp = be32(datagram + 4);
    slot.ssrc = be32(datagram + 8);
    slot.pcmLength = buffer->decoder
        ? buffer->decoder->decode(datagram + headerSize, size - headerSize, slot.pcm, RTP_SOUND_SLOT_BYTES)
        : 0;
    // A length beyond the slot counts as a failed frame, so a reader is never sent past the slice.
    if (slot.pcmLength > RTP_SOUND_SLOT_BYTES)
        slot.pcmLength = 0;

    if (buffer->empty) {
        buffer->first = buffer->last = seqnum;
        buffer->empty = false;
    } else if (before(buffer->last, seqnum)) {
        buffer->last = seqnum;
    }
    return RTP_SOUND_QUEUED;
}

const uint8_t *rtp_sound_buffer_dequeue(rtp_sound_buffer_t *buffer, size_t *length)
{
    *length = 0;
    // The window is empty once first has moved past last.
    if (buffer->empty || before(buffer->last, buffer->first))
        return nullptr;
    Slot &slot = buffer->slots[buffer->first % RTP_SOUND_BUFFER_SLOTS];
    const bool here = slot.available && slot.seqnum == buffer->first;
    // Moves on even over a gap; from here on a datagram with this number is late. 65535 is
    // followed by 0.
    ++buffer->first;
    if (!here) {
        memset(buffer->silence(), 0, RTP_SOUND_SILENCE_BYTES);
        *length = RTP_SOUND_SILENCE_BYTES;
        return buffer->silence();
    }
    slot.available = false;
    *length = slot.pcmLength;
    return slot.pcm;
}

void rtp_sound_buffer_flush(rtp_sound_buffer_t *buffer, int next_seq)
{
    buffer->clearSlots();
    if (next_seq < 0 || next_seq > 0xffff) {
        buffer->empty = true;
        return;
    }
    buffer->empty = false;
    buffer->first = uint16_t(next_seq);
    // A last one behind first is how an empty window looks: next_seq 0 gives last 65535, and
    // dequeuing returns null until a datagram moves last forward.
    buffer->last = uint16_t(next_seq - 1);
}
