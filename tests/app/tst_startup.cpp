// The real program started several times in a private home: one first
// instance, later starts hand their command line over and exit with -1, and a
// killed first instance never keeps the next start out. What a start says:
// one clear line and status 1 without an X server, a quiet terminal (unless
// asked for more) with every detail in the log file, and the notices of a
// Wayland session and of a missing sound server.
#include "tests/support/privatehome.h"
#include "tests/support/privatepulse.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <signal.h>

namespace {

QString taveloPath()
{
    return testenv::binaryDir() + QStringLiteral("/app/tavelo");
}

// A display number no X server of this machine uses.
QString unusedDisplay()
{
    for (int n = 4000;; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
    }
}

const QString kWaylandNotice = QStringLiteral("Wayland session: Tavelo sees only the windows of X11 programs");
const QString kNoSoundNotice = QStringLiteral("No sound server found: casts run without sound.");

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(m_pulse.start(&why), qPrintable(why)); // the program's sound server (PULSE_SERVER)
    }

    void init()
    {
        m_home = std::make_unique<testenv::PrivateHome>();
        QVERIFY(m_home->isValid());
        QVERIFY2(QFileInfo::exists(taveloPath()), qPrintable(taveloPath()));
    }
    void cleanup()
    {
        for (QProcess *p : qAsConst(m_processes)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(20000);
            }
        }
        qDeleteAll(m_processes);
        m_processes.clear();
        m_home.reset();
    }

    // Several starts at the same moment: exactly one runs, every other one
    // hands over to it (so it must be the one running the message server)
    // and exits with -1.
    void startsAtOnceGiveOneInstance()
    {
        const QList<QProcess *> starts{start({}), start({}), start({}), start({}), start({})};
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(starts.cbegin(), starts.cend(),
                                               [](QProcess *p) { return p->state() == QProcess::NotRunning; })
                                     == starts.size() - 1,
                                 30000);
        for (QProcess *p : starts) {
            if (p->state() == QProcess::NotRunning) {
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QCOMPARE(p->exitCode(), 255);
            }
        }
        // Every message was taken before its sender left; the first instance
        // logs each as its event loop comes to it.
        QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral("quellon already start...")), starts.size() - 1, 30000);
        QCOMPARE(log().count(QStringLiteral("Vexora Client Start by EXE")), 1);
        QVERIFY(log().contains(QStringLiteral("Vexora Client Start ver:: 2.0.627")));
    }

    void laterStartsHandOverTheirArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("received");
        QTest::newRow("no arguments") << QStringList() << "\"restore\"";
        QTest::newRow("keyword only") << QStringList{"sharescreen"} << "\"restore\"";
        QTest::newRow("no address as a whole") << QStringList{"192.168.1.256", "sharescreen"} << "\"restore\"";
        QTest::newRow("address and keyword") << QStringList{"192.168.1.5", "sharescreen"}
                                             << "\"startArg&&192.168.1.5&&sharescreen\"";
        QTest::newRow("pin codes") << QStringList{"10.0.0.2", "pin:123456", "PIN:654321"}
                                   << "\"startArg&&10.0.0.2&&pin:&&PIN:\"";
    }
    void laterStartsHandOverTheirArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, received);
        startFirst({"pin:999999"});
        QVERIFY(log().contains(QLatin1String("Vexora Client Start by EXE")));

        QProcess *later = start(args);
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 255);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral(" the message: ") + received), 30000);
        QCOMPARE(log().count(QStringLiteral("the id is:: 1 ")), 1);
        if (received.startsWith(QLatin1String("\"startArg"))) {
            QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("VexoraClientMain::handleInstanceMessage ") + received),
                                     30000);
            QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("VexoraClientMain::connectByCommandLine \"")
                                                    + args.first()),
                                     30000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("quellon already start...")), 30000);
            QVERIFY(!log().contains(QLatin1String("handleInstanceMessage")));
        }
        // The arguments are logged by both processes, PIN codes never.
        for (const QString &arg : args) {
            if (!arg.startsWith(QLatin1String("pin:"), Qt::CaseInsensitive))
                QVERIFY(log().contains(QStringLiteral("arg:: \"%1\"").arg(arg)));
        }
        for (const char *code : {"123456", "654321", "999999"})
            QVERIFY2(!log().contains(QLatin1String(code)), code);
    }

    void killedFirstInstanceDoesNotLockOut()
    {
        QProcess *first = startFirst({});
        QVERIFY(log().contains(QLatin1String("Vexora Client Start by EXE")));
        ::kill(pid_t(first->processId()), SIGKILL);
        QVERIFY(first->waitForFinished(30000));

        QProcess *next = start({});
        QTRY_COMPARE_WITH_TIMEOUT(log().count(QStringLiteral("Vexora Client Start by EXE")), 2, 30000);
        QVERIFY(!next->waitForFinished(500));

        QProcess *later = start({});
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 255);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("quellon already start...")), 30000);
    }

    // No X server: one line that says so, status 1, and nothing of a crash
    // (no dump, no pending record for a reporter, no crash log, no restart).
    void withoutAnXServer_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("line");
        QTest::newRow("DISPLAY not set")
            << QString() << "cannot open the X display (DISPLAY is not set); Tavelo needs an X11 session\n";
        const QString display = unusedDisplay();
        QTest::newRow("no server on DISPLAY")
            << display
            << QStringLiteral("cannot open the X display \"%1\"; Tavelo needs an X11 session\n").arg(display);
    }
    void withoutAnXServer()
    {
        QFETCH(QString, display);
        QFETCH(QString, line);
        QProcessEnvironment env = m_home->environment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the platform a desktop user has
        env.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        QProcess *p = start({}, env, QProcess::SeparateChannels);
        QVERIFY(p->waitForFinished(20000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 1);
        QCOMPARE(QString::fromLocal8Bit(p->readAllStandardError()), line);

        const QString data = m_home->dataHome() + QStringLiteral("/TaveloClient");
        QCOMPARE(QDir(data).entryList({QStringLiteral("*.dmp"), QStringLiteral("crash-*")}, QDir::Files),
                 QStringList());
        QVERIFY(!QDir(m_home->home()).exists(QStringLiteral("Documents/Vexora_Log")));
        QVERIFY(!log().contains(QLatin1String("runCrashReporter")));
    }

    // The terminal shows warnings and errors only: no heartbeat of debug
    // lines, no start-up chatter, no warning about the network polling;
    // the log file keeps the details, Qt's own messages included.
    // TAVELO_DEBUG=1 brings the details to the terminal too.
    void quietTerminal_data()
    {
        QTest::addColumn<QString>("debug");
        QTest::newRow("default") << QString();
        QTest::newRow("TAVELO_DEBUG=1") << "1";
    }
    void quietTerminal()
    {
        QFETCH(QString, debug);
        QProcessEnvironment env = m_home->environment();
        env.remove(QStringLiteral("TAVELO_DEBUG"));
        if (!debug.isEmpty())
            env.insert(QStringLiteral("TAVELO_DEBUG"), debug);
        QProcess *p = start({}, env, QProcess::SeparateChannels);
        // The window is built and has checked the network (which sets up the
        // framework's network polling) and the sound server.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("StartupNotices sound server found")), 20000);
        QVERIFY(log().contains(QLatin1String("the network error count")));
        p->terminate();
        QVERIFY(p->waitForFinished(20000));

        const QString terminal = QString::fromLocal8Bit(p->readAllStandardError());
        QVERIFY2(!terminal.contains(QLatin1String("negative intervals")), qPrintable(terminal));
        QVERIFY(log().contains(QRegularExpression(QStringLiteral("(?m)^DEBUG [-0-9 :.]+ load en\\.qm$"))));
        if (debug.isEmpty()) {
            for (const QString &line : terminal.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                QVERIFY2(line.startsWith(QLatin1String("WARN ")) || line.startsWith(QLatin1String("ERROR")),
                         qPrintable(line));
        } else {
            QVERIFY(terminal.contains(QLatin1String("Vexora Client Start by EXE")));
            QVERIFY(terminal.contains(QLatin1String("load en.qm")));
        }
    }

    // What a start tells the user once, through the notice dialog, and logs
    // once: a Wayland session, a missing sound server, or both in one notice.
    void startNotices_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::addColumn<bool>("sound");
        QTest::newRow("X11 session with sound") << false << true;
        QTest::newRow("Wayland session") << true << true;
        QTest::newRow("no sound server") << false << false;
        QTest::newRow("both") << true << false;
    }
    void startNotices()
    {
        QFETCH(bool, wayland);
        QFETCH(bool, sound);
        QProcessEnvironment env = m_home->environment();
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (wayland)
            env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        if (!sound)
            env.insert(QStringLiteral("PULSE_SERVER"),
                       QStringLiteral("unix:") + m_home->runtimeDir() + QStringLiteral("/no-such-server"));
        start({}, env, QProcess::ForwardedChannels);
        const QString checked = sound ? QStringLiteral("StartupNotices sound server found")
                                      : QStringLiteral("StartupNotices no sound server: casts run without sound");
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(checked), 20000);
        QCOMPARE(log().count(checked), 1);
        QCOMPARE(log().count(QLatin1String("StartupNotices Wayland session")), wayland ? 1 : 0);

        const auto notices = [this]() {
            QStringList lines;
            for (const QString &line : log().split(QLatin1Char('\n'))) {
                if (line.contains(QLatin1String("DialogPublic::showMessage")))
                    lines << line;
            }
            return lines;
        };
        // The sound server's notice follows its log line; the session's came
        // before it.
        if (!wayland && sound) {
            QCOMPARE(notices(), QStringList());
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(notices().value(notices().size() - 1).contains(kNoSoundNotice) == !sound, 20000);
        const QString last = notices().value(notices().size() - 1);
        QCOMPARE(last.contains(kWaylandNotice), wayland);
        QCOMPARE(last.contains(kNoSoundNotice), !sound);
    }

private:
    QProcess *start(const QStringList &args)
    {
        return start(args, m_home->environment(), QProcess::ForwardedChannels);
    }
    QProcess *start(const QStringList &args, const QProcessEnvironment &env, QProcess::ProcessChannelMode mode)
    {
        auto *p = new QProcess();
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_home->home());
        p->setProcessChannelMode(mode);
        p->start(taveloPath(), args);
        m_processes << p;
        return p;
    }
    // Starts the first instance and waits until it has built its window.
    QProcess *startFirst(const QStringList &args)
    {
        QProcess *p = start(args);
        for (int waited = 0; waited < 30000 && !log().contains(QLatin1String("Vexora Client Start by EXE"));
             waited += 20)
            QTest::qWait(20);
        return p;
    }
    QString log() const
    {
        QFile f(m_home->dataHome() + QStringLiteral("/TaveloClient/Tavelo.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    testenv::PrivatePulse m_pulse;
    std::unique_ptr<testenv::PrivateHome> m_home;
    QList<QProcess *> m_processes;
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
