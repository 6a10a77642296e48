/*
 * Reads a receiver's OPTIONS reply into a size and frame rate, and clamps such a request for the
 * encoder. The two steps are separate: parsing returns the numbers as converted, so the caller has
 * to bound them itself. The output is written only after every check has passed, so a false return
 * leaves the caller's request untouched.
 */
#include "engine/castingrequest.h"

#include "core/networkjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

namespace {

// A member of the OPTIONS reply as an integer, as a variant converts it; a
// number too large for an int gives 0 instead of whatever the conversion
// makes of it.
int replyInteger(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d > -2147483648.0 && d < 2147483647.0 ? qRound(d) : 0;
    }
    return value.toVariant().toInt();
}

} // namespace

CastingRequest CastingRequest::boundedForEncoder() const
{
    // For example 5000 x 10 at 120 becomes 4096 x 16 at 60, while 0 or -1 passes through
    // unchanged.
    auto side = [](int value) { return value > 0 ? qBound(16, value, 4096) : value; };
    return CastingRequest{side(width), side(height), frameRate > 0 ? qMin(frameRate, 60) : frameRate};
}

bool CastingRequest::fromOptionsReply(const QByteArray &reply, CastingRequest *request)
{
    const int headEnd = reply.indexOf("\r\n\r\n");
    const int lengthAt = reply.indexOf("Content-Length: ");
    if (headEnd < 0 || lengthAt < 0)
        return false;
    int i = lengthAt + 16;
    int contentLength = 0;
    // The limit stops the number before it can overflow: below 100000000, one more digit gives at
    // most 999999999. The length only has to be non-zero; it does not cut the body.
    while (i < reply.size() && reply.at(i) >= '0' && reply.at(i) <= '9' && contentLength < 100000000)
        contentLength = contentLength * 10 + (reply.at(i++) - '0');
    if (contentLength == 0)
        return false;
    QByteArray body = reply.mid(headEnd + 4);
    const int zero = body.indexOf('\0');
    if (zero >= 0)
        body.truncate(zero);
    QJsonParseError error;
    const QJsonDocument json = networkjson::parse(body, &error);
    const QJsonObject o = json.object();
    if (error.error != QJsonParseError::NoError || !json.isObject() || !o.contains("casting_win_width")
        || !o.contains("casting_win_height") || !o.contains("Framerate") || !o.contains("feature"))
        return false;
    if (!(replyInteger(o.value("feature")) & 1))
        return false;
    const int rate = replyInteger(o.value("Framerate"));
    *request = CastingRequest{replyInteger(o.value("casting_win_width")), replyInteger(o.value("casting_win_height")),
                              rate < 1 ? 20 : rate};
    return true;
}
