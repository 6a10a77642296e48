#pragma once

#include <QtGlobal>

// The video data stream: every packet is a 128-byte header followed by the
// payload. Header, little-endian: bytes 0-3 payload length, 4-5 type, 6-7
// zero, 8-15 a 32.32 fixed-point timestamp in seconds (fraction in the low
// half), 16-127 zero.
namespace videopacket {

constexpr int HeaderSize = 128;
constexpr quint16 TypeCodecConfig = 256; // SPS and PPS with start codes
constexpr quint16 TypeFrame = 257;       // one encoded picture, Annex B
constexpr int PieceSize = 600;           // payloads are written in pieces of this size

// The 32.32 timestamp of a millisecond tick: seconds = t / 1000, fraction =
// ((t mod 1000) x 1000) x 2^32 x 0.000001 in double precision, truncated.
quint64 tickTimestamp(quint32 tickMs);

void writeHeader(uchar *header, quint32 payloadLength, quint16 type, quint32 tickMs);

} // namespace videopacket
