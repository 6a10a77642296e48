/*
 * Runs the program as a reporter after a crash: it reads the pending record, lets the crashed
 * parent end, reports, removes the record and then restarts the program if the stamp file permits.
 * Only a record that cannot be read gives exit code 1; a refused or failed restart still gives 0.
 */
#include "core/crashreporter.h"

#include "core/crashhandler.h"
#include "core/crashinfor.h"
#include "core/datafolder.h"
#include "core/logger.h"
#include "platform/crash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QThread>

#include <unistd.h>

bool isCrashReporterRun(int argc, char **argv)
{
    return argc == 2 && qstrcmp(argv[1], crashReporterArgument()) == 0;
}

bool restartAllowed(const QString &stampPath, qint64 crashTime, int minimumGapSeconds)
{
    QFile stamp(stampPath);
    if (stamp.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 previous = stamp.readAll().trimmed().toLongLong(&ok);
        stamp.close();
        // With a gap of 60, a crash at 1059 after a stamp of 1000 is refused and one at 1060
        // allowed. A refusal leaves the stamp as it is; a stamp later than the crash, as after a
        // clock change, does not block.
        if (ok && crashTime >= previous && crashTime - previous < minimumGapSeconds)
            return false;
    }
    QSaveFile out(stampPath);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QByteArray::number(crashTime) + '\n');
        out.commit();
    }
    return true;
}

int runCrashReporter(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
    Log::setupProgramLog(dataFolder());

    const QString pendingPath = pendingCrashPath();
    plat::crash::PendingCrash crash;
    if (!plat::crash::readPendingCrash(pendingPath, &crash)) {
        LOG_WARN() << "runCrashReporter" << "no crash record" << pendingPath;
        return 1;
    }
    // The crashed process is our parent until it has ended.
    QElapsedTimer waited;
    waited.start();
    while (qint64(::getppid()) == crash.pid && waited.elapsed() < 10000)
        QThread::msleep(10);

    CrashInfor infor;
    infor.writeCrashReport(crash);
    // Removed only now, so a reporter that dies earlier leaves the record behind.
    QFile::remove(pendingPath);

    if (!restartAllowed(dataFolder() + QStringLiteral("/crash-restart.txt"), crash.time)) {
        LOG_INFO() << "runCrashReporter" << "crashed again within a minute of the last restart, not restarting";
        return 0;
    }
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList())) {
        LOG_WARN() << "runCrashReporter" << "cannot restart" << QCoreApplication::applicationFilePath();
    }
    return 0;
}
