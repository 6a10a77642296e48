/*
 * Turns arbitrary socket reads into text ready for the JSON parser. Each call to feed releases the
 * lines finished by that read, stores the unfinished tail through keep, then lets
 * takeCompleteObject release the tail if it already forms an object. The scan flags describe
 * exactly the bytes in m_pending, so the two are reset together.
 */
#include "connect/channellinebuffer.h"

#include "core/logger.h"
#include "core/networkjson.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void ChannelLineBuffer::clear()
{
    m_pending.clear();
    m_discarding = false;
    resetScan();
}

void ChannelLineBuffer::resetScan()
{
    m_candidate = true;
    m_opened = false;
    m_closed = false;
    m_inString = false;
    m_escape = false;
    m_depth = 0;
}

QByteArray ChannelLineBuffer::feed(const QByteArray &block)
{
    QByteArray bytes = block;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);

    if (m_discarding) {
        const int lineFeed = bytes.indexOf('\n');
        if (lineFeed < 0)
            return QByteArray();
        // What follows the line feed begins a new line and takes the normal path below.
        bytes.remove(0, lineFeed + 1);
        m_discarding = false;
    }
    // A byte-order mark can only open a read that starts a line.
    if (m_pending.isEmpty() && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    QByteArray ready;
    const int lastLineFeed = bytes.lastIndexOf('\n');
    if (lastLineFeed >= 0) {
        // The kept end is completed by this read's first line.
        ready = m_pending + bytes.left(lastLineFeed + 1);
        m_pending.clear();
        resetScan();
        bytes.remove(0, lastLineFeed + 1);
    }
    keep(bytes);
    ready += takeCompleteObject();
    return ready;
}

void ChannelLineBuffer::keep(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    // Tested before appending, so the kept end never grows beyond the limit.
    if (m_pending.size() + bytes.size() > kMaxPending) {
        LOG_WARN() << "ChannelLineBuffer::feed" << "dropped an unterminated line of more than" << kMaxPending
                   << "bytes";
        m_pending.clear();
        resetScan();
        m_discarding = true;
        ++m_droppedLines;
        return;
    }
    m_pending += bytes;
    for (const char c : bytes) {
        if (!m_candidate)
            break;
        if (m_inString) {
            if (m_escape)
                m_escape = false;
            else if (c == '\\')
                m_escape = true;
            else if (c == '"')
                m_inString = false;
            // Brackets inside a string must not count: in {"a":"}"} the first closing brace leaves
            // the depth at 1.
            continue;
        }
        if (isBlank(c))
            continue;
        if (m_closed || (!m_opened && c != '{')) {
            m_candidate = false; // something after the object, or no object at all
            break;
        }
        m_opened = true;
        if (c == '"') {
            m_inString = true;
        } else if (c == '{' || c == '[') {
            ++m_depth;
        } else if (c == '}' || c == ']') {
            // Bracket kinds are not matched here; "{]" also counts as closed and is turned down by
            // the parser.
            if (--m_depth == 0)
                m_closed = true;
        }
    }
}

QByteArray ChannelLineBuffer::takeCompleteObject()
{
    if (!m_candidate || !m_closed)
        return QByteArray();
    ++m_parseAttempts;
    QJsonParseError error{};
    const QJsonDocument doc = networkjson::parse(m_pending, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        // More bytes cannot mend it: no second try before the next line.
        m_candidate = false;
        return QByteArray();
    }
    QByteArray object;
    // The swap empties m_pending, so a line feed arriving later for this object comes out as a
    // blank line and the object is not delivered twice.
    object.swap(m_pending);
    resetScan();
    return object;
}
