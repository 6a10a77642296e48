/*
 * Turns request bytes into plain values in two steps that share no state. parseFileServerRequest
 * splits a head into method, still-encoded path and range text; parseByteRange then resolves such
 * range text against a file's size. A bad request comes back as a status, while range text that
 * cannot be understood leaves the default, Whole.
 */
#include "connect/fileserverrequest.h"

#include <QList>

namespace {

// A decimal number without sign, of at most 18 digits (so it fits).
bool parseNumber(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    *value = text.toLongLong();
    return true;
}

} // namespace

FileServerRequest parseFileServerRequest(const QByteArray &head)
{
    FileServerRequest request;
    const QList<QByteArray> lines = head.split('\n');
    // trimmed() also drops the "\r" before the line feed. Two spaces in a row yield an extra empty
    // word, so such a line gets 400.
    const QList<QByteArray> words = lines.first().trimmed().split(' ');
    if (words.size() != 3 || words.at(1).isEmpty() || !words.at(2).startsWith("HTTP/1.")) {
        request.status = 400;
        return request;
    }
    request.method = words.at(0);
    request.path = words.at(1);
    request.headOnly = request.method == "HEAD";
    if (request.method != "GET" && !request.headOnly) {
        request.status = 405;
        return request;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
            request.range = line.mid(colon + 1).trimmed();
    }
    return request;
}

ByteRange parseByteRange(const QByteArray &value, qint64 size)
{
    ByteRange range;
    const QByteArray text = value.trimmed();
    if (size < 0 || !text.startsWith("bytes=") || text.contains(','))
        return range;
    const QByteArray spec = text.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    if (dash < 0)
        return range;
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    qint64 a = 0, b = 0;
    if (from.isEmpty()) {
        if (!parseNumber(to, &b))
            return range;
        // The last zero bytes, or a suffix of an empty file, name no byte to send.
        if (b == 0 || size == 0) {
            range.kind = ByteRange::Unsatisfiable;
            return range;
        }
        range.kind = ByteRange::Part;
        // With size 1000, "-200" gives 800 to 999; "-5000" gives 0 to 999, still as a Part.
        range.first = b >= size ? 0 : size - b;
        range.last = size - 1;
        return range;
    }
    if (!parseNumber(from, &a))
        return range;
    if (to.isEmpty()) {
        b = size - 1;
    } else if (!parseNumber(to, &b) || b < a) {
        return range;
    }
    // Also catches "0-" on an empty file, where b is -1. Past this test a < size holds, so first
    // <= last below.
    if (a >= size) {
        range.kind = ByteRange::Unsatisfiable;
        return range;
    }
    range.kind = ByteRange::Part;
    range.first = a;
    range.last = qMin(b, size - 1);
    return range;
}
