#pragma once

#include <QByteArray>
#include <QSize>

// The kind and size of a snapshot picture, read from the picture's own
// header before anything decodes it. Only the two kinds a receiver sends
// are known: JPEG (told by FF D8 FF; its size from the first start-of-frame
// segment) and PNG (told by its 8-byte signature; its size from IHDR, which
// must be the first chunk). The reading never goes past the bytes given and
// walks JPEG segments by their lengths, so it ends after at most one step
// per segment.
struct PictureHeader {
    enum Kind { Unknown, Jpeg, Png };

    Kind kind = Unknown;
    // Invalid when the header is cut short, malformed, or gives no size
    // (a JPEG whose height comes only after the image data, for one).
    QSize size;

    static PictureHeader read(const QByteArray &bytes);
    // The name of the Qt image format that decodes this kind ("jpeg",
    // "png"); empty for Unknown.
    static QByteArray formatName(Kind kind);
};
