/*
 * Formats the trace text into a local buffer that nothing reads afterwards.
 */
#include "engine/debugprint.h"

#include <cstdarg>
#include <cstdio>

void debugPrint(const char *format, ...)
{
    char text[4096] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    (void)text;
}
