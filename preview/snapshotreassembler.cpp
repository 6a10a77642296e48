#include "preview/snapshotreassembler.h"

#include "core/logger.h"
#include "preview/screencapwire.h"

namespace {

// A picture cut off by the start of the next is handed out only when the
// buffer holds more than this many bytes beyond the total it announced.
constexpr qint32 CutOffSlack = 2500;

} // namespace

bool SnapshotReassembler::append(const QByteArray &datagram, int length)
{
    if (m_buffer.size() + length > MaxBufferBytes) {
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
        else if (h.index == previous + 1)
            append(datagram, h.length);
        else
            m_inOrder = false; // lost or out of order: this picture is spoilt
    } else if (previous == 0) {
        append(datagram, h.length);
    } else if (previous > 0) {
        // A picture begins while the previous one never reached its end.
        m_lastIndex = 0;
        if (m_inOrder && m_savedTotal - m_buffer.size() < -CutOffSlack) {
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
