// Receiver programs on this computer: who listens on a port (a fake /proc
// tree and live listeners), the port test, stopping a program by name, the
// program-name setting and the stop request.

#include "connect/portcheck.h"
#include "core/datafolder.h"
#include "platform/processes.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <signal.h>

namespace {

const char *kTableHead =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// A /proc tree with the two TCP tables and processes whose descriptors
// link to socket inodes.
class FakeProc {
public:
    FakeProc() { QDir(dir.path()).mkpath("net"); }
    void table(const char *name, const QByteArray &lines)
    {
        QFile f(dir.path() + "/net/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kTableHead + lines);
    }
    void process(int pid, const QString &exe, const QList<int> &inodes)
    {
        const QString p = QString("%1/%2").arg(dir.path()).arg(pid);
        QDir().mkpath(p + "/fd");
        QFile::link("/usr/bin/" + exe, p + "/exe");
        int fd = 3;
        for (int inode : inodes)
            QFile::link(QString("socket:[%1]").arg(inode), QString("%1/fd/%2").arg(p).arg(fd++));
        QFile::link("/dev/null", p + "/fd/0");
    }
    QString root() const { return dir.path(); }
    QTemporaryDir dir;
};

QString owners(const QList<plat::PortOwner> &list)
{
    QStringList out;
    for (const plat::PortOwner &o : list)
        out << QString("%1:%2").arg(o.pid).arg(o.exe);
    return out.join(' ');
}

// A Python listener in a child process; ready once it printed its line.
class PythonListener {
public:
    PythonListener(const QString &host, int port, bool v6only = false)
    {
        const QString code = QString(
                                 "import socket,sys,time\n"
                                 "fam = socket.AF_INET6 if ':' in sys.argv[1] else socket.AF_INET\n"
                                 "s = socket.socket(fam, socket.SOCK_STREAM)\n"
                                 "if fam == socket.AF_INET6: s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, %1)\n"
                                 "s.bind((sys.argv[1], int(sys.argv[2]))); s.listen(5)\n"
                                 "print('ready', flush=True); time.sleep(60)\n")
                                 .arg(v6only ? 1 : 0);
        process.start("python3", {"-c", code, host, QString::number(port)});
        ready = process.waitForReadyRead(20000) && process.readAll().startsWith("ready");
    }
    ~PythonListener()
    {
        process.kill();
        process.waitForFinished(20000);
    }
    QProcess process;
    bool ready = false;
};

bool alive(QProcess &p)
{
    return p.state() == QProcess::Running && !p.waitForFinished(0);
}

} // namespace

class TestPortCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(dataFolder());
    }

    // Only listening sockets on the local port count, over IPv4 and IPv6;
    // an unreadable owner is reported as unknown.
    void listenersFromProcTables()
    {
        FakeProc proc;
        proc.table("tcp",
                   "   0: 00000000:C760 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000  0 100 1\n"
                   "   1: 0100007F:C760 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1000  0 101 1\n"
                   "   2: 0100007F:9C40 0100007F:C760 0A 00000000:00000000 00:00000000 00000000  1000  0 102 1\n"
                   "   3: 0100007F:C756 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0  0 300 1\n"
                   "garbage\n");
        proc.table("tcp6",
                   "   0: 00000000000000000000000000000000:C760 00000000000000000000000000000000:0000 0A "
                   "00000000:00000000 00:00000000 00000000  1000 0 200 1\n");
        proc.process(10, "VexoraServer", {100, 101});
        proc.process(20, "Plimo", {200});
        proc.process(21, "Plimo", {200});
        proc.process(30, "other", {102});
        QCOMPARE(owners(plat::tcpListeners(51040, proc.root())), QString("10:VexoraServer 20:Plimo 21:Plimo"));
        QCOMPARE(owners(plat::tcpListeners(51030, proc.root())), QString("-1:"));
        QCOMPARE(owners(plat::tcpListeners(40000, proc.root())), QString("30:other"));
        QCOMPARE(owners(plat::tcpListeners(51050, proc.root())), QString());
        QCOMPARE(plat::findProcesses("Plimo", proc.root()), (QList<qint64>{20, 21}));
        QCOMPARE(plat::findProcesses("Plim", proc.root()), QList<qint64>{});
    }

    // Live listeners: this process's own counts as free, any other as busy.
    void portTest()
    {
        testenv::LogCapture log;
        const qint64 self = plat::currentProcessId();
        QVERIFY(isPortFree(51040, self));
        QVERIFY(log.contains("is ready to listen"));
        {
            QTcpServer own;
            QVERIFY(own.listen(QHostAddress::Any, 51040));
            QVERIFY(isPortFree(51040, self));
            QVERIFY(log.contains("is used by itself!"));
            QVERIFY(!isPortFree(51040, self + 1));
        }
        {
            PythonListener python("0.0.0.0", 51030);
            QVERIFY(python.ready);
            QVERIFY(!isPortFree(51030, self));
            QVERIFY(!log.linesWith({"51030", "is used by", "python"}).isEmpty());
        }
        {
            // An IPv6-only listener takes the port for IPv6 clients too.
            PythonListener python6("::", 51040, true);
            QVERIFY(python6.ready);
            QVERIFY(!isPortFree(51040, self));
        }
        QVERIFY(isPortFree(51030, self));
    }

    // One program per call, the lowest identifier first; never this one.
    void killByName()
    {
        // Programs are found by name among every process of the machine, and
        // a receiver simulator beside this test may run as "VexoraServer":
        // the copies here carry a name of this run's own.
        const QString name = QStringLiteral("VexoraServer-%1").arg(QCoreApplication::applicationPid());
        QTemporaryDir dir;
        const QString copy = dir.path() + "/" + name;
        QVERIFY(QFile::copy("/bin/sleep", copy));
        QProcess first, second;
        first.start(copy, {"60"});
        QVERIFY(first.waitForStarted());
        second.start(copy, {"60"});
        QVERIFY(second.waitForStarted());
        QCOMPARE(plat::findProcesses(name), (QList<qint64>{first.processId(), second.processId()}));

        QElapsedTimer timer;
        timer.start();
        killProcessByName(name);
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(first.waitForFinished(20000));
        // The request to end was enough: no kill after the wait.
        QCOMPARE(first.exitCode(), SIGTERM);
        QVERIFY(alive(second));
        killProcessByName(name);
        QVERIFY(second.waitForFinished(20000));
        killProcessByName(name); // nothing left: no effect

        const QString self = plat::processExeName(plat::currentProcessId());
        QCOMPARE(self, QString("tst_portcheck"));
        // (Another run of this test may be going on beside this one.)
        QVERIFY(!plat::findProcesses(self).contains(plat::currentProcessId()));
        QVERIFY(!plat::terminateProcess(plat::currentProcessId()));
    }

    // A program that ignores the request to end is killed after the wait;
    // a name that no longer matches is left alone.
    void terminateEscalatesAndChecksName()
    {
        QProcess stubborn;
        stubborn.start("python3", {"-c", "import signal,time\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                                         "print('ready', flush=True)\ntime.sleep(60)\n"});
        QVERIFY(stubborn.waitForReadyRead(20000));
        QVERIFY(!plat::terminateProcess(stubborn.processId(), 300, "VexoraServer"));
        QVERIFY(alive(stubborn));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(plat::terminateProcess(stubborn.processId(), 300));
        QVERIFY(timer.elapsed() >= 300);
        QVERIFY(stubborn.waitForFinished(20000));
        QCOMPARE(stubborn.exitStatus(), QProcess::CrashExit);
    }

    void programNames()
    {
        QFile::remove(settingsIniPath());
        const QStringList defaults = receiverProgramNames();
        QCOMPARE(defaults.mid(0, 4),
                 (QStringList{"VexoraPro.exe", "Wendro Pro.exe", "Plimo.exe", "VexoraServer.exe"}));
        QVERIFY(defaults.contains("VexoraServer"));
        {
            QSettings s(settingsIniPath(), QSettings::IniFormat);
            s.setValue("receiverPrograms/names", QStringList{"castd", "Mirror Box"});
        }
        QCOMPARE(receiverProgramNames(), (QStringList{"castd", "Mirror Box"}));
        QFile::remove(settingsIniPath());
    }

    // The stop request is exactly the 19 bytes; the program that holds the
    // ports exits on it and the ports are free again. Without a program
    // listening, the request gives up quietly.
    void stopRequest()
    {
        // Refused at once, not after the minute's connect wait.
        QElapsedTimer timer;
        timer.start();
        sendStopRunningRequest(cmdport::kPort, 60000);
        QVERIFY(timer.elapsed() < 10000);

        QFile f(testenv::sourceDir() + "/tests/receiver_sim/scenarios/local-program.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(QJsonDocument::fromJson(f.readAll()).object()), qPrintable(sim.errorString()));
        const qint64 self = plat::currentProcessId();
        QVERIFY(!isPortFree(51040, self));
        QVERIFY(!isPortFree(51030, self));
        sendStopRunningRequest();
        const QJsonObject stop = sim.waitEvent({{"service", "command"}, {"event", "stop_running"}});
        QCOMPARE(stop.value("bytes").toInt(), 19);
        // The simulator has quit: read its log to the end rather than ask it.
        QTRY_VERIFY_WITH_TIMEOUT(!sim.isRunning(), 20000);
        QCOMPARE(sim.events({{"event", "violation"}}), QList<QJsonObject>());
        QVERIFY(!sim.events({{"event", "quitting"}, {"reason", "stopRunning"}}).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(isPortFree(51040, self) && isPortFree(51030, self), 20000);
    }
};

QTEST_GUILESS_MAIN(TestPortCheck)
#include "tst_portcheck.moc"
