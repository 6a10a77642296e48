/*
 * Filters log messages by level, limits how often similar ones get through and hands the rest to a
 * callback or to standard error. Both variadic entry points pass their arguments to logv, which
 * checks the level, asks the rate limiter, formats the text and calls write. Level and callback
 * have separate mutexes, so either can be changed while other threads log.
 */
#include "airplay/raop_log.h"

#include "core/lograte.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

struct raop_logger_t {
    std::mutex levelMutex;
    int level = RAOP_LOG_WARNING;
    std::mutex callbackMutex;
    raop_log_callback_t callback = nullptr;
    void *cls = nullptr;
    LogRateLimiter limiter;
};

raop_logger_t *raop_logger_init()
{
    return new raop_logger_t;
}

void raop_logger_destroy(raop_logger_t *logger)
{
    delete logger;
}

void raop_logger_set_level(raop_logger_t *logger, int level)
{
    std::lock_guard<std::mutex> lock(logger->levelMutex);
    logger->level = level;
}

void raop_logger_set_callback(raop_logger_t *logger, raop_log_callback_t callback, void *cls)
{
    std::lock_guard<std::mutex> lock(logger->callbackMutex);
    logger->callback = callback;
    logger->cls = cls;
}

namespace {

// Copies the callback and its cls as a pair under the lock and calls with the lock released, so a
// callback may itself call raop_logger_set_callback. A call under way can still use the previous
// pair after a replacement, so the old cls has to outlive it.
void write(raop_logger_t *logger, int level, const char *buffer)
{
    raop_log_callback_t callback;
    void *cls;
    {
        std::lock_guard<std::mutex> lock(logger->callbackMutex);
        callback = logger->callback;
        cls = logger->cls;
    }
    if (callback) {
        callback(cls, level, buffer);
        return;
    }
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    fprintf(stderr, "%04d-%02d-%02d %02d:%02d:%02d %s\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour, local.tm_min, local.tm_sec, buffer);
}

void logv(raop_logger_t *logger, const char *peer, int level, const char *fmt, va_list args)
{
    if (!logger)
        return;
    {
        std::lock_guard<std::mutex> lock(logger->levelMutex);
        // Larger numbers are less urgent: at the default 4 an error (3) passes, while an info line
        // (6) ends here, before the limiter sees it.
        if (level > logger->level)
            return;
    }
    const char *from = peer && *peer ? peer : "this computer";
    const LogRateLimiter::Admission admission = logger->limiter.admit(fmt, peer);
    char notice[256];
    if (admission.startsDrops) {
        // Quotes the format, not the finished text. The notice goes straight to write, so it is
        // not rate limited itself.
        snprintf(notice, sizeof notice, "Raop too many lines like \"%.120s\" from %s; leaving them out for a while",
                 fmt, from);
        write(logger, RAOP_LOG_WARNING, notice);
    }
    if (!admission.write)
        return;
    if (admission.droppedBefore > 0) {
        snprintf(notice, sizeof notice, "Raop %d lines like \"%.120s\" from %s were left out", admission.droppedBefore,
                 fmt, from);
        write(logger, RAOP_LOG_WARNING, notice);
    }
    // Formatted outside the locks, so a slow callback never holds up a
    // thread that only changes the level.
    char buffer[4096];
    vsnprintf(buffer, sizeof buffer, fmt, args);
    write(logger, level, buffer);
}

} // namespace

void raop_log(raop_logger_t *logger, int level, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    logv(logger, nullptr, level, fmt, args);
    va_end(args);
}

void raop_log_peer(raop_logger_t *logger, const char *peer, int level, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    logv(logger, peer, level, fmt, args);
    va_end(args);
}
