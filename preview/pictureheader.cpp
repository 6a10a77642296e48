#include "preview/pictureheader.h"

#include <limits>

namespace {

const char PngSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int PngSignatureSize = 8;

quint32 bigEndian16(const uchar *p)
{
    return (quint32(p[0]) << 8) | p[1];
}

quint32 bigEndian32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// Start-of-frame markers: C0-CF but DHT (C4), JPG (C8) and DAC (CC).
bool isStartOfFrame(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Segments as a JPEG decoder meets them: after SOI, each marker (FF, any
// number of FF fill bytes, the code) is followed by a big-endian length
// that counts itself. Anything else where a marker belongs is no JPEG
// this reader will judge.
QSize jpegSize(const uchar *data, qsizetype size)
{
    qsizetype pos = 2; // past SOI
    while (pos < size) {
        if (data[pos] != 0xFF)
            return QSize();
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return QSize();
        const uchar marker = data[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // no length
        // Stuffing, a second SOI, the end, or image data before any frame.
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9 || marker == 0xDA)
            return QSize();
        if (size - pos < 2)
            return QSize();
        const qsizetype length = bigEndian16(data + pos);
        if (length < 2 || length > size - pos)
            return QSize();
        if (isStartOfFrame(marker)) {
            // Precision, height, width (each big-endian), then the components.
            if (length < 7)
                return QSize();
            const int height = int(bigEndian16(data + pos + 3));
            const int width = int(bigEndian16(data + pos + 5));
            // A height of 0 is given later (DNL), after the image data.
            if (width == 0 || height == 0)
                return QSize();
            return QSize(width, height);
        }
        pos += length;
    }
    return QSize();
}

// IHDR: length 13, type, width, height (big-endian, 1 to 2^31 - 1 each).
QSize pngSize(const uchar *data, qsizetype size)
{
    const uchar *chunk = data + PngSignatureSize;
    if (size < PngSignatureSize + 8 + 13 || bigEndian32(chunk) != 13 || chunk[4] != 'I' || chunk[5] != 'H'
        || chunk[6] != 'D' || chunk[7] != 'R')
        return QSize();
    const quint32 width = bigEndian32(chunk + 8);
    const quint32 height = bigEndian32(chunk + 12);
    constexpr quint32 Largest = quint32(std::numeric_limits<qint32>::max());
    if (width == 0 || height == 0 || width > Largest || height > Largest)
        return QSize();
    return QSize(int(width), int(height));
}

} // namespace

PictureHeader PictureHeader::read(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    PictureHeader header;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) {
        header.kind = Jpeg;
        header.size = jpegSize(data, size);
    } else if (size >= PngSignatureSize && bytes.startsWith(QByteArray::fromRawData(PngSignature, PngSignatureSize))) {
        header.kind = Png;
        header.size = pngSize(data, size);
    }
    return header;
}

QByteArray PictureHeader::formatName(Kind kind)
{
    switch (kind) {
    case Jpeg:
        return QByteArrayLiteral("jpeg");
    case Png:
        return QByteArrayLiteral("png");
    case Unknown:
        break;
    }
    return QByteArray();
}
