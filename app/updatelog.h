#pragma once

// The update module's printf-style log: the text is formatted into at most
// 4095 characters and written to the program log at debug level.
void updateLog(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
