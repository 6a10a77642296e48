#include "airplay/raop_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

struct raop_logger_t {
    std::mutex levelMutex;
    int level = RAOP_LOG_WARNING;
    std::mutex callbackMutex;
    raop_log_callback_t callback = nullptr;
    void *cls = nullptr;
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

void raop_log(raop_logger_t *logger, int level, const char *fmt, ...)
{
    if (!logger)
        return;
    {
        std::lock_guard<std::mutex> lock(logger->levelMutex);
        if (level > logger->level)
            return;
    }
    // Formatted outside the locks, so a slow callback never holds up a
    // thread that only changes the level.
    char buffer[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);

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
