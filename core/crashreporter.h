#pragma once

#include <QString>

// True when the program was started as the crash reporter.
bool isCrashReporterRun(int argc, char **argv);

// The reporter process: reads the pending record, waits (up to 10 s) for the
// crashed process to end so that it no longer holds the start-up lock,
// writes and posts the report (CrashInfor), then starts the program again
// without arguments unless the restart guard says no. Returns the exit code.
int runCrashReporter(int argc, char **argv);

// The restart guard. A crash during start-up would otherwise restart and
// report for ever: no restart when the crash that caused the previous
// restart lies less than minimumGapSeconds before this one. The time of
// every crash that restarts the program is kept in stampPath.
bool restartAllowed(const QString &stampPath, qint64 crashTime, int minimumGapSeconds = 60);
