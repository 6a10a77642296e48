#pragma once

#include <QString>

// Crash handling of the program. After a crash the handler (see
// platform/crash.h) writes "<data folder>/Tavelo_<time>.dmp" and the pending
// record "<data folder>/crash-pending.txt", and runs this program again with
// the private argument "--crash-report", which makes it the reporter
// process: it waits for the crashed process to end, writes the crash log,
// posts the report, waits the full upload time and starts the program anew
// (see crashreporter.h).

// The pending record's path.
QString pendingCrashPath();
// The private argument that starts the reporter process.
const char *crashReporterArgument();

// Installs the handler; the data folder is created now, since the handler
// writes there and may run before the rest of the start-up.
bool installApplicationCrashHandler();

// Crashes on purpose when the environment variable TAVELO_TEST_CRASH names a
// kind: "segv" (a write to an unmapped address), "stack" (endless
// recursion), "abort". Only the crash tests set it.
void crashForTestIfAsked();
