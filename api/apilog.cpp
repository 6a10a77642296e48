#include "api/apilog.h"

#include <QAbstractSocket>
#include <QHostAddress>

RateLimitedLog &apiLog()
{
    static RateLimitedLog log("LocalApi", [] {
        // Per connection and kind, the defaults: 20 lines at once, then one
        // a second.
        LogRateLimiter::Limits limits;
        // All together: 100 lines at once, then five a second; a
        // connection writes about ten in its life.
        limits.overallBurst = 100;
        limits.overallRefill = std::chrono::milliseconds(200);
        return limits;
    }());
    return log;
}

QString apiPeerName(const QAbstractSocket *socket)
{
    return socket->peerAddress().toString() + QLatin1Char(':') + QString::number(socket->peerPort());
}
