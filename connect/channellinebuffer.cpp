#include "connect/channellinebuffer.h"

#include "core/logger.h"

#include <QJsonDocument>
#include <QJsonParseError>

QByteArray ChannelLineBuffer::feed(const QByteArray &block)
{
    QByteArray bytes = block;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // A byte-order mark can only open a read that starts a line.
    if (m_pending.isEmpty() && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    QByteArray data = m_pending + bytes;
    m_pending.clear();
    const int lastLineFeed = data.lastIndexOf('\n');
    QByteArray ready = data.left(lastLineFeed + 1);
    QByteArray rest = data.mid(lastLineFeed + 1);
    if (rest.isEmpty())
        return ready;

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(rest, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        ready += rest;
    } else if (rest.size() > kMaxPending) {
        LOG_WARN() << "ChannelLineBuffer::feed" << "dropped an unterminated line of" << rest.size() << "bytes";
    } else {
        m_pending = rest;
    }
    return ready;
}
