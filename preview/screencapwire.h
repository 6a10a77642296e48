#pragma once

#include <QByteArray>
#include <QtGlobal>

// The datagrams of the snapshot preview, exchanged with the receiver's UDP
// port 48689. Every number is 32-bit big-endian.

// The request for one snapshot, 50 bytes: 26 at bytes 0-3, the length of
// the command text (12) at 12-15, "getScreenCap" at 20-31, zeros elsewhere.
struct ScreenCapRequest {
    static constexpr int Size = 50;
    static QByteArray bytes();
};

// The first 44 bytes of each picture datagram; the picture's bytes follow.
// Only the fields below are read; the numbers are signed.
struct ScreenCapPacketHeader {
    static constexpr int Size = 44;

    qint32 type = 0;   // bytes 0-3: 1 for a picture datagram
    qint32 total = 0;  // bytes 16-19: size of the whole picture
    qint32 index = 0;  // bytes 20-23: number of this datagram, 0 for the first
    qint32 last = 0;   // bytes 24-27: index of the picture's last datagram
    qint32 length = 0; // bytes 36-39: picture bytes following the header
    qint32 extra = 0;  // bytes 40-43

    // False for a datagram shorter than the header.
    static bool parse(const QByteArray &datagram, ScreenCapPacketHeader *header);
    // The header as it goes on the wire (tests build datagrams with it).
    QByteArray bytes() const;
};
