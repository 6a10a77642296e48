#include "api/apilog.h"

#include <QAbstractSocket>
#include <QHostAddress>

RateLimitedLog &apiLog()
{
    static RateLimitedLog log("LocalApi", [] {
        LogRateLimiter::Limits limits;
        // Per connection and kind: 20 lines at once, then one a second.
        limits.burst = 20;
        limits.refill = std::chrono::milliseconds(1000);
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
