/*
 * Builds the snapshot request and converts picture headers to and from their wire form. Both
 * directions use the same fixed offsets, so a change in parse needs its twin in bytes.
 */
#include "preview/screencapwire.h"

#include <QtEndian>

namespace {

qint32 readField(const QByteArray &bytes, int offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

void writeField(QByteArray &bytes, int offset, qint32 value)
{
    qToBigEndian<qint32>(value, bytes.data() + offset);
}

} // namespace

QByteArray ScreenCapRequest::bytes()
{
    static const char command[] = "getScreenCap";
    QByteArray request(Size, '\0');
    writeField(request, 0, 26);
    // sizeof counts the terminating zero, so 13 - 1 gives 12; replacing 12 bytes by 12 keeps the
    // request at 50.
    writeField(request, 12, qint32(sizeof(command) - 1));
    request.replace(20, int(sizeof(command) - 1), command);
    return request;
}

bool ScreenCapPacketHeader::parse(const QByteArray &datagram, ScreenCapPacketHeader *header)
{
    // This check keeps every read below in range, the last one ending at byte 43. On failure the
    // caller's header is left untouched.
    if (datagram.size() < Size)
        return false;
    header->type = readField(datagram, 0);
    header->total = readField(datagram, 16);
    header->index = readField(datagram, 20);
    header->last = readField(datagram, 24);
    header->length = readField(datagram, 36);
    header->extra = readField(datagram, 40);
    return true;
}

QByteArray ScreenCapPacketHeader::bytes() const
{
    QByteArray header(Size, '\0');
    writeField(header, 0, type);
    writeField(header, 16, total);
    writeField(header, 20, index);
    writeField(header, 24, last);
    writeField(header, 36, length);
    writeField(header, 40, extra);
    return header;
}
