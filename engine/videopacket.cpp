#include "engine/videopacket.h"

#include <cstring>

namespace videopacket {

quint64 tickTimestamp(quint32 tickMs)
{
    const quint64 seconds = tickMs / 1000;
    const double micros = double((tickMs % 1000) * 1000);
    const quint32 fraction = quint32(micros * 4294967296.0 * 0.000001);
    return (seconds << 32) | fraction;
}

void writeHeader(uchar *header, quint32 payloadLength, quint16 type, quint32 tickMs)
{
    std::memset(header, 0, HeaderSize);
    const quint64 stamp = tickTimestamp(tickMs);
    for (int i = 0; i < 4; ++i)
        header[i] = uchar(payloadLength >> (8 * i));
    header[4] = uchar(type);
    header[5] = uchar(type >> 8);
    for (int i = 0; i < 8; ++i)
        header[8 + i] = uchar(stamp >> (8 * i));
}

} // namespace videopacket
