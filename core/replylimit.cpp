#include "core/replylimit.h"

#include <QNetworkReply>
#include <QVariant>

namespace {

const char kTooLarge[] = "tavelo_reply_too_large";

} // namespace

void limitReplySize(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply)
        return;
    // One byte over the limit is enough to know that the body is too long;
    // a full read buffer makes Qt stop reading from the socket.
    reply->setReadBufferSize(maxBytes + 1);
    auto check = [reply, maxBytes](qint64 received, qint64 total) {
        if (reply->isFinished() || reply->property(kTooLarge).toBool())
            return;
        if (received > maxBytes || total > maxBytes) {
            reply->setProperty(kTooLarge, true);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, check);
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, check] { check(reply->bytesAvailable(), -1); });
}

bool replyTooLarge(const QNetworkReply *reply)
{
    return reply && reply->property(kTooLarge).toBool();
}
