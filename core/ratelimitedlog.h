#pragma once

#include "core/logger.h"
#include "core/lograte.h"

#include <QString>

// Lines that peers cause, written through the program's logger within the
// bounds of a LogRateLimiter (per kind and peer, and overall when the limits
// say so). A line that is left out costs no formatting; the notices about
// left-out lines take the level of the line they stand for, so the terminal
// hears of a flood of warnings and the log file of a flood of details.
//
//   LOG_LIMITED(serverLog, Log::WarnLevel, "refused stranger", address) << "FileServer" << ...;
class RateLimitedLog {
public:
    // `name` opens every notice ("FileServer", "LocalApi").
    RateLimitedLog(const char *name, const LogRateLimiter::Limits &limits);

    // Whether a line of this kind (a literal: its address names it) about
    // this peer may be written at this level; writes the notices that go
    // with it. False also when the logger leaves out the level anyway.
    bool admit(Log::Level level, const char *kind, const QString &peer);

private:
    const char *m_name;
    LogRateLimiter m_limiter;
};

// A loop that runs once or not at all, as TAVELO_LOG_AT.
#define LOG_LIMITED(limitedLog, level, kind, peer)                                                                     \
    for (bool tavelo_limited_once = (limitedLog).admit((level), (kind), (peer)); tavelo_limited_once;                  \
         tavelo_limited_once = false)                                                                                  \
    TAVELO_LOG_AT(level)
