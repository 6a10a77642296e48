// How long the window's GUI thread stops turning while it deals with a
// receiver, healthy or hostile: the real window against the receiver
// simulator, through connecting, casting, opening and closing the preview
// of the receiver's screen, stopping the cast and leaving the receiver.
//
//   tools/test-env build/bench/tavelo-stall-bench [modes...]
//
// A zero-interval timer turns with every pass of the GUI thread's event
// loop; the largest gap between two of its turns within a phase is that
// phase's stall. Each receiver behaviour runs in a process of its own, for
// a receiver with the JSON control channel and for a legacy one (keep-alive
// and goodbye on the command port):
//
//   healthy       answers everything
//   never_read    every TCP service accepts and never reads a byte
//   silent        every TCP service reads and never answers
//   mid_session   healthy until the cast runs, then it stops reading and
//                 answering on every connection, open or new
//   full_queue    every TCP service's accept queue is full: no connection
//                 is ever made, nor refused
//
// Where the receiver does not let the window get there (no connection, no
// permission words), the bench puts the window on the connected page and
// gives it the permissions, as a person would find it after connecting.
// Phases: connect (up to 3 s), cast (to the first picture or 2.5 s, then
// 1.5 s of cast), preview_open (2 s), preview_close (1 s), stop (1 s),
// leave (1 s). Then the program is left through the window; how long that
// takes is printed (exit_ms) but not counted as a stall: leaving may take
// longer, it must only end within a few seconds. Every line is
// "kind=<json|legacy> mode=<m> phase=<p> stall_ms=<n>"; the last line is
// "max_stall_ms=<n> worst=<kind>/<mode>/<phase>". Aim: under 100 ms in
// every phase. With TAVELO_STALL_TRACE=<ms> set, every gap of at least
// that many milliseconds is printed as it happens (to standard error, with
// the clock time it ended at), and the program's log is written to
// /tmp/tavelo-stall-<kind>-<mode>.log at the end, to see what ran then.

#include "bench/benchenv.h"
#include "core/datafolder.h"
#include "mainwindow/vexoraclientmain.h"
#include "preview/desktop_preview_control.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");
const QStringList kModes{QStringLiteral("healthy"), QStringLiteral("never_read"), QStringLiteral("silent"),
                         QStringLiteral("mid_session"), QStringLiteral("full_queue")};
const QStringList kKinds{QStringLiteral("json"), QStringLiteral("legacy")};
// A run that takes longer than this hangs.
constexpr int kRunLimitMs = 180000;

// The largest gap between two turns of the GUI thread's event loop since
// the last restart().
class TurnWatch {
public:
    TurnWatch()
    {
        m_trace = qEnvironmentVariableIntValue("TAVELO_STALL_TRACE");
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            const qint64 gap = m_clock.restart();
            m_longest = qMax(m_longest, gap);
            if (m_trace > 0 && gap >= m_trace)
                fprintf(stderr, "  gap %lld ms ending at %s, %lld ms into the phase\n", static_cast<long long>(gap),
                        qPrintable(QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"))),
                        static_cast<long long>(m_phase.elapsed()));
        });
        m_clock.start();
        m_phase.start();
        m_timer.start();
    }
    void restart()
    {
        m_clock.restart();
        m_phase.restart();
        m_longest = 0;
    }
    qint64 longest() const { return qMax(m_longest, m_clock.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    QElapsedTimer m_phase;
    qint64 m_longest = 0;
    int m_trace = 0;
};

// Runs the event loop until done() holds or ms have passed.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&]() {
        if (done())
            loop.quit();
    });
    check.start(5);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
    return done();
}

void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

QWidget *topLevel(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

bool clickIfShown(VexoraClientMain &window, const char *name)
{
    auto *button = window.findChild<QPushButton *>(QLatin1String(name));
    if (!button || !button->isVisible())
        return false;
    button->click();
    return true;
}

// One receiver behaviour with one kind of receiver, in this process.
int runOne(int argc, char **argv, const QString &kind, const QString &mode)
{
    QApplication app(argc, argv);
    if (!enterBenchEnvironment("an X server and a private network namespace"))
        return 2;
    {
        QSettings settings(settingsIniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("virtual_audio_enable"), 0);
        settings.setValue(QStringLiteral("extend_screen_enable"), 0);
    }
    std::unique_ptr<testenv::LogCapture> log;
    if (qEnvironmentVariableIntValue("TAVELO_STALL_TRACE") > 0)
        log = std::make_unique<testenv::LogCapture>();
    const bool json = kind == QLatin1String("json");
    // The casting ports stay clear of the window's own mirror receiver.
    QJsonObject identity{{"ports", QJsonObject{{"51040", 6040}, {"51030", 6030}}}};
    if (!json)
        identity.insert(QStringLiteral("feature"), QStringLiteral("0"));
    testenv::ReceiverSim sim;
    if (!startBenchReceiver(sim, QJsonObject{{"identities", QJsonArray{identity}}}))
        return 1;
    const auto stall = [&sim](const QString &how) {
        return sim.command({{"cmd", "stall"}, {"mode", how}}).value(QStringLiteral("ok")).toBool();
    };
    const bool fromStart = mode != QLatin1String("healthy") && mode != QLatin1String("mid_session");
    if (fromStart && !stall(mode)) {
        fprintf(stderr, "the simulator does not take mode %s\n", qPrintable(mode));
        return 1;
    }

    // The test namespace has no network a person would call one.
    assumeWiredNetwork();
    auto *window = new VexoraClientMain;
    window->show();
    MainWindowProbe probe(*window);
    runFor(1000);

    TurnWatch watch;
    qint64 worst = 0;
    const auto phase = [&](const char *name) {
        const qint64 stalled = watch.longest();
        worst = qMax(worst, stalled);
        printf("kind=%s mode=%s phase=%s stall_ms=%lld\n", qPrintable(kind), qPrintable(mode), name,
               static_cast<long long>(stalled));
        fflush(stdout);
    };

    // Connect: the connect helper's result for a receiver without a password.
    watch.restart();
    probe.connectResult(kReceiver, json, true);
    const bool connected = runUntil(
        [&]() {
            return window->currentPage() == VexoraClientMain::PageConnected && (!json || window->connection().castMode == 1);
        },
        3000);
    phase("connect");
    if (!connected) {
        probe.setPage(VexoraClientMain::PageConnected);
        probe.setCastMode(1);
        probe.setMirrorMode(1);
    }

    // Cast.
    int mark = sim.mark();
    watch.restart();
    if (!clickIfShown(*window, "btn_screen_share"))
        probe.startMirror();
    runUntil([&]() { return !sim.events({{"service", "video"}, {"event", "first_frame"}}, mark).isEmpty(); },
             2500);
    if (mode == QLatin1String("mid_session"))
        stall(QStringLiteral("never_read"));
    runFor(1500);
    phase("cast");

    // The receiver's screen on this computer, opened and closed.
    watch.restart();
    if (!clickIfShown(*window, "btn_tv_mirror"))
        probe.status(11);
    runFor(2000);
    phase("preview_open");
    watch.restart();
    if (auto *preview = dynamic_cast<desktop_preview_control *>(topLevel(QStringLiteral("desktop_preview_v2"))))
        preview->stopPreview();
    runFor(1000);
    phase("preview_close");

    watch.restart();
    if (!clickIfShown(*window, "btn_share_stop"))
        probe.stopMirror();
    runFor(1000);
    phase("stop");

    watch.restart();
    if (!clickIfShown(*window, "btn_disconnect_device"))
        probe.status(4);
    runFor(1000);
    phase("leave");

    // Leaving the program through the window.
    QElapsedTimer exitClock;
    exitClock.start();
    window->exitApp();
    delete window;
    printf("kind=%s mode=%s exit_ms=%lld\n", qPrintable(kind), qPrintable(mode),
           static_cast<long long>(exitClock.elapsed()));
    printf("worst_ms=%lld\n", static_cast<long long>(worst));
    fflush(stdout);
    sim.stop();
    if (log) {
        QFile out(QStringLiteral("/tmp/tavelo-stall-%1-%2.log").arg(kind, mode));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(log->lines().join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--run") == 0)
        return runOne(argc, argv, QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));

    QCoreApplication app(argc, argv);
    QStringList modes = app.arguments().mid(1);
    for (const QString &m : std::as_const(modes)) {
        if (!kModes.contains(m)) {
            fprintf(stderr, "unknown mode %s (one of %s)\n", qPrintable(m), qPrintable(kModes.join(' ')));
            return 2;
        }
    }
    if (modes.isEmpty())
        modes = kModes;

    qint64 worst = -1;
    QString worstAt;
    int failures = 0;
    for (const QString &kind : kKinds) {
        for (const QString &mode : std::as_const(modes)) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            run.start(app.applicationFilePath(), {QStringLiteral("--run"), kind, mode});
            QByteArray pending;
            QElapsedTimer clock;
            clock.start();
            bool ended = false;
            while (!ended && clock.elapsed() < kRunLimitMs) {
                ended = run.waitForFinished(100);
                pending += run.readAllStandardOutput();
                int nl;
                while ((nl = pending.indexOf('\n')) >= 0) {
                    const QByteArray line = pending.left(nl);
                    pending.remove(0, nl + 1);
                    if (line.startsWith("worst_ms="))
                        continue;
                    printf("%s\n", line.constData());
                    fflush(stdout);
                    const int at = line.indexOf(" stall_ms=");
                    if (at < 0)
                        continue;
                    const qint64 stalled = line.mid(at + 10).toLongLong();
                    if (stalled > worst) {
                        worst = stalled;
                        const QList<QByteArray> fields = line.left(at).split(' ');
                        QStringList parts;
                        for (const QByteArray &f : fields)
                            parts << QString::fromLatin1(f.mid(f.indexOf('=') + 1));
                        worstAt = parts.join(QLatin1Char('/'));
                    }
                }
            }
            if (!ended) {
                fprintf(stderr, "kind=%s mode=%s did not end within %d s: killed\n", qPrintable(kind),
                        qPrintable(mode), kRunLimitMs / 1000);
                run.kill();
                run.waitForFinished(5000);
                ++failures;
            } else if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
                fprintf(stderr, "kind=%s mode=%s failed (exit code %d)\n", qPrintable(kind), qPrintable(mode),
                        run.exitCode());
                ++failures;
            }
        }
    }
    printf("max_stall_ms=%lld worst=%s\n", static_cast<long long>(worst), qPrintable(worstAt));
    return failures == 0 ? 0 : 1;
}
