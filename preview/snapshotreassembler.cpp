#include "preview/snapshotreassembler.h"

#include "core/logger.h"
#include "preview/screencapwire.h"

namespace {

// A picture cut off by the start of the next is handed out only when the
// buffer holds more than this many bytes beyond the total it announced.
constexpr quint64 CutOffSlack = 2500;

// The header's numbers are the receiver's, any 32-bit value: the arithmetic
// on them is done in 64 bits, where it cannot overflow.

// Whether `index` directly follows `previous` (index 0x7fffffff is followed
// by nothing).
bool follows(qint32 previous, qint32 index)
{
    return previous >= 0 && index > 0 && quint64(index) == quint64(previous) + 1;
}

// Whether the buffer holds more than CutOffSlack bytes beyond `total`.
bool beyondTotal(qint32 total, int buffered)
{
    if (total < 0)
        return quint64(buffered) + quint64(-qint64(total)) > CutOffSlack;
    return quint64(buffered) > quint64(total) + CutOffSlack;
}

} // namespace

bool SnapshotReassembler::append(const QByteArray &datagram, int length)
{
    if (qint64(m_buffer.size()) + length > MaxBufferBytes) {
        // A receiver that never ends its pictures: start over rather than
        // grow without end. What was collected is no picture anyone shows.
        LOG_WARN() << "SnapshotReassembler::append" << "picture over" << MaxBufferBytes << "bytes, dropped";
        m_buffer.clear();
        m_inOrder = false;
        return false;
    }
    m_buffer.append(datagram.constData() + ScreenCapPacketHeader::Size, length);
    return true;
}

std::optional<QByteArray> SnapshotReassembler::feed(const QByteArray &datagram)
{
    ScreenCapPacketHeader h;
    if (!ScreenCapPacketHeader::parse(datagram, &h) || h.type != 1)
        return std::nullopt;
    // A length that the datagram cannot hold: the datagram is as good as lost.
    if (h.length < 0 || h.length > datagram.size() - ScreenCapPacketHeader::Size)
        return std::nullopt;

    std::optional<QByteArray> picture;
    const qint32 previous = m_lastIndex;
    if (previous > 0 && previous < h.last && h.index == h.last) {
        // The final datagram of the picture being collected.
        m_lastIndex = 0;
        if (append(datagram, h.length) && m_inOrder && h.total == m_buffer.size())
            picture = m_buffer;
        m_inOrder = true;
        m_buffer.clear();
    } else if (h.index != 0) {
        m_lastIndex = h.index;
        if (h.index < 0)
            m_inOrder = false;
        else if (follows(previous, h.index))
            append(datagram, h.length);
        else
            m_inOrder = false; // lost or out of order: this picture is spoilt
    } else if (previous == 0) {
        append(datagram, h.length);
    } else if (previous > 0) {
        // A picture begins while the previous one never reached its end.
        m_lastIndex = 0;
        if (m_inOrder && beyondTotal(m_savedTotal, m_buffer.size())) {
            picture = m_buffer;
            LOG_DEBUG() << "Play imgage...";
        }
        m_inOrder = true;
        m_buffer.clear();
        append(datagram, h.length);
    } else {
        m_lastIndex = 0;
        m_inOrder = false;
    }
    m_savedTotal = h.total;
    m_savedExtra = h.extra;
    return picture;
}
