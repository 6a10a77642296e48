/*
 * Skips the formatting when debug output is off, cuts text that overflows the buffer, and logs
 * nothing when vsnprintf reports an error.
 */
#include "app/updatelog.h"

#include "core/logger.h"

#include <cstdarg>
#include <cstdio>

void updateLog(const char *format, ...)
{
    if (Log::Logger::instance().loggingLevel() > Log::DebugLevel)
        return;
    char text[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    Log::Logger::instance().write(Log::DebugLevel, QString::fromUtf8(text));
}
