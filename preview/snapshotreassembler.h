#pragma once

#include <QByteArray>

#include <optional>

// Puts the snapshot pictures back together from their datagrams (each a
// ScreenCapPacketHeader and `length` picture bytes). A picture comes out
// only when its datagrams 0 to last arrived in this order and their bytes
// add up to its total; a lost or reordered datagram spoils the picture it
// belongs to, and collecting starts again at the next datagram 0.
//
// The receivers' own rules are kept as they are: the first picture put
// together after construction is not handed out (the in-order flag starts
// down), a picture of two datagrams (last = 1) is never completed, and a
// picture that never reached its last datagram is handed out when the next
// one begins only if it holds more than 2500 bytes beyond its total.
//
// Beyond that, a datagram shorter than its header or whose length field
// names more bytes than follow is dropped as if it had been lost (nothing
// is read past it), and the buffer is bounded: a receiver that never ends
// its pictures (last = 0 keeps appending) empties it at MaxBufferBytes.
class SnapshotReassembler {
public:
    static constexpr int MaxBufferBytes = 4 * 1024 * 1024;

    // The complete picture this datagram finishes, if any.
    std::optional<QByteArray> feed(const QByteArray &datagram);

    int bufferedBytes() const { return int(m_buffer.size()); }

private:
    bool append(const QByteArray &datagram, int length);

    qint32 m_lastIndex = 0;
    bool m_inOrder = false;
    QByteArray m_buffer;
    qint32 m_savedTotal = 0;
    qint32 m_savedExtra = 0;
};
