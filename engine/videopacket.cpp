#include "engine/videopacket.h"

#include "engine/enginehelpers.h"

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
    enginehelpers::writeLE32(header, 0, payloadLength);
    enginehelpers::writeLE16(header, 4, type);
    enginehelpers::writeLE64(header, 8, tickTimestamp(tickMs));
}

} // namespace videopacket
