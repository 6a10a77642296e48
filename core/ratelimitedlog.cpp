/*
 * Puts the logger's level check and the rate limiter in front of a line, and writes the notices
 * about dropped lines itself. admit() returns true only when the caller should go on to write its
 * line, so counts of earlier drops appear just before that line.
 */
#include "core/ratelimitedlog.h"

RateLimitedLog::RateLimitedLog(const char *name, const LogRateLimiter::Limits &limits) : m_name(name), m_limiter(limits)
{
}

bool RateLimitedLog::admit(Log::Level level, const char *kind, const QString &peer)
{
    Log::Logger &logger = Log::Logger::instance();
    // Comes before the limiter, so lines the logger would leave out use up no tokens and are not
    // counted as dropped.
    if (logger.loggingLevel() > level)
        return false;
    const QString from = peer.isEmpty() ? QStringLiteral("this computer") : peer;
    const LogRateLimiter::Admission admission = m_limiter.admit(kind, peer.toUtf8().constData());
    if (admission.startsDrops) {
        logger.write(level,
                     QStringLiteral("%1 too many lines like \"%2\" from %3; leaving them out for a while")
                             .arg(QLatin1String(m_name), QLatin1String(kind), from));
    }
    if (admission.startsOverallDrops) {
        logger.write(level,
                     QStringLiteral("%1 too many lines from all peers together; leaving them out for a while")
                             .arg(QLatin1String(m_name)));
    }
    if (!admission.write)
        return false;
    if (admission.droppedOverallBefore > 0) {
        logger.write(level,
                     QStringLiteral("%1 %2 lines from all peers together were left out")
                             .arg(QLatin1String(m_name))
                             .arg(admission.droppedOverallBefore));
    }
    if (admission.droppedBefore > 0) {
        // The last arg() call fills in kind and peer together, so a marker such as %1 inside the
        // kind text is not taken for a placeholder.
        logger.write(level,
                     QStringLiteral("%1 %2 lines like \"%3\" from %4 were left out")
                             .arg(QLatin1String(m_name))
                             .arg(admission.droppedBefore)
                             .arg(QLatin1String(kind), from));
    }
    return true;
}
