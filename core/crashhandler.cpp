#include "core/crashhandler.h"

#include "core/datafolder.h"
#include "platform/crash.h"

#include <QDir>

#include <cstdint>
#include <cstdlib>

QString pendingCrashPath()
{
    return dataFolder() + QStringLiteral("/crash-pending.txt");
}

const char *crashReporterArgument()
{
    return "--crash-report";
}

bool installApplicationCrashHandler()
{
    const QString folder = dataFolder();
    QDir().mkpath(folder);
    plat::crash::Config config;
    config.dumpFolder = folder;
    config.pendingPath = pendingCrashPath();
    config.reporterArguments = QStringList{QString::fromLatin1(crashReporterArgument())};
    return plat::crash::install(config);
}

namespace {

// The triggers are deliberately faulty code; keep the sanitizers from
// reporting them first, so the signal handler sees the crash.
__attribute__((noinline, no_sanitize("undefined", "address"))) void writeToUnmappedAddress()
{
    volatile std::uintptr_t address = 16;
    *reinterpret_cast<volatile int *>(address) = 1;
}

volatile int g_depth = 0;

__attribute__((noinline, no_sanitize("undefined", "address"))) int recurseForever(volatile char *previous)
{
    volatile char frame[1024];
    frame[0] = previous ? previous[0] : 1;
    frame[sizeof frame - 1] = char(++g_depth);
    if (g_depth < 0) // never true; keeps the recursion from being proven endless
        return 0;
    return recurseForever(frame) + frame[1];
}

} // namespace

void crashForTestIfAsked()
{
    const QByteArray kind = qgetenv("TAVELO_TEST_CRASH");
    if (kind == "segv")
        writeToUnmappedAddress();
    else if (kind == "stack")
        recurseForever(nullptr);
    else if (kind == "abort")
        std::abort();
}
