// What the program costs while it only waits: the real program (app/tavelo)
// on the test X server, showing its device list with one receiver (the
// receiver simulator) and nothing else to do.
//
//   tools/test-env build/bench/tavelo-idle-bench [seconds]
//
// After a warm-up of 5 s (the start-up timers have run, discovery has found
// the receiver) it watches the program for `seconds` (default 30): how often
// each of its threads woke up (voluntary context switches: each is one wait
// that ended) and how much CPU each used. The lines before the last list the
// threads by wake-ups (each carries its worker's name) and the whole
// process's figures; the last line is the main (GUI) thread's:
// "wakeups_per_s=<n> core_pct=<n>". Aim: under 10 wake-ups a second and
// under 0.3 % of a core. Run it on an otherwise idle machine: other load
// makes the CPU figures jump (the wake-ups stay).

#include "bench/benchenv.h"
#include "tests/support/privatehome.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <signal.h>

namespace {

constexpr int WarmUpSeconds = 5;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ThreadSample {
    QByteArray name;
    double cpuSeconds = 0;
    qint64 wakeups = 0;
};

// One thread's name, CPU time (from schedstat, in nanoseconds, where the
// kernel has it; else from stat, in clock ticks) and voluntary switches.
bool sampleThread(const QString &taskDir, ThreadSample *out)
{
    const QByteArray status = readFile(taskDir + QStringLiteral("/status"));
    if (status.isEmpty())
        return false;
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith("Name:"))
            out->name = line.mid(5).trimmed();
        else if (line.startsWith("voluntary_ctxt_switches:"))
            out->wakeups = line.mid(24).trimmed().toLongLong();
    }
    const QByteArray schedstat = readFile(taskDir + QStringLiteral("/schedstat"));
    if (!schedstat.isEmpty()) {
        out->cpuSeconds = schedstat.split(' ').value(0).toDouble() / 1e9;
        return true;
    }
    const QByteArray stat = readFile(taskDir + QStringLiteral("/stat"));
    const int close = stat.lastIndexOf(')');
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 13)
        return false;
    out->cpuSeconds = (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    return true;
}

QMap<int, ThreadSample> sampleProcess(qint64 pid)
{
    QMap<int, ThreadSample> threads;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ThreadSample sample;
        if (sampleThread(tasks + QLatin1Char('/') + task, &sample))
            threads.insert(task.toInt(), sample);
    }
    return threads;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!enterBenchEnvironment("an X server and a private network namespace"))
        return 1;
    const int seconds = argc > 1 ? qMax(5, QByteArray(argv[1]).toInt()) : 30;

    const QString tavelo = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/tavelo");
    if (!QFile::exists(tavelo)) {
        std::fprintf(stderr, "no program at %s: build the target tavelo\n", qPrintable(tavelo));
        return 1;
    }

    // The program's own mirror receiver takes 51040 and 51030: the
    // simulated receiver moves its casting ports out of the way.
    testenv::ReceiverSim sim;
    const QJsonObject identity{{"ports", QJsonObject{{"51040", 6040}, {"51030", 6030}}}};
    if (!sim.start(QJsonObject{{"identities", QJsonArray{identity}}})) {
        std::fprintf(stderr, "the receiver simulator did not start: %s\n", qPrintable(sim.errorString()));
        return 1;
    }

    testenv::PrivateHome home;
    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    // The sound server of tools/test-env, which the private runtime folder hides.
    const QString pulse = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native");
    if (!env.contains(QStringLiteral("PULSE_SERVER")) && QFile::exists(pulse))
        env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + pulse);
    env.remove(QStringLiteral("TAVELO_DEBUG"));
    env.remove(QStringLiteral("XDG_SESSION_TYPE"));

    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.home());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    const int mark = sim.mark();
    program.start(tavelo, QStringList());
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(tavelo));
        return 1;
    }
    // The device list: the receiver answered the program's probe.
    if (sim.waitEvent({{"service", "discovery"}, {"event", "reply"}}, 20000, mark).isEmpty()) {
        std::fprintf(stderr, "the program's discovery never reached the receiver\n");
        program.kill();
        program.waitForFinished(5000);
        return 1;
    }
    runEventsFor(WarmUpSeconds * 1000);
    if (program.state() != QProcess::Running) {
        std::fprintf(stderr, "the program ended during the warm-up\n");
        return 1;
    }

    const qint64 pid = program.processId();
    const QMap<int, ThreadSample> before = sampleProcess(pid);
    QElapsedTimer clock;
    clock.start();
    runEventsFor(seconds * 1000);
    const QMap<int, ThreadSample> after = sampleProcess(pid);
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const bool stillRunning = program.state() == QProcess::Running;

    program.terminate();
    if (!program.waitForFinished(15000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    if (!stillRunning) {
        std::fprintf(stderr, "the program ended during the measurement\n");
        return 1;
    }

    struct Row {
        int tid;
        QByteArray name;
        double wakeupsPerSecond;
        double corePercent;
    };
    QVector<Row> rows;
    double totalWakeups = 0, totalCpu = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const ThreadSample start = before.value(it.key()); // a thread born meanwhile starts at zero
        const double wakeups = double(it->wakeups - start.wakeups) / elapsed;
        const double cpu = (it->cpuSeconds - start.cpuSeconds) * 100.0 / elapsed;
        rows.append({it.key(), it->name, wakeups, cpu});
        totalWakeups += wakeups;
        totalCpu += cpu;
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row &a, const Row &b) { return a.wakeupsPerSecond > b.wakeupsPerSecond; });
    std::printf("idle on the device list for %.1f s; threads by wake-ups:\n", elapsed);
    for (const Row &r : rows) {
        std::printf("  %-16s %7d%s  %8.2f wake-ups/s  %6.3f %% of a core\n", r.name.constData(), r.tid,
                    r.tid == pid ? " (main)" : "       ", r.wakeupsPerSecond, r.corePercent);
    }
    std::printf("process: %d threads, %.2f wake-ups/s, %.3f %% of a core\n", int(rows.size()), totalWakeups, totalCpu);
    const auto main = std::find_if(rows.cbegin(), rows.cend(), [pid](const Row &r) { return r.tid == pid; });
    if (main == rows.cend()) {
        std::fprintf(stderr, "no main thread\n");
        return 1;
    }
    std::printf("wakeups_per_s=%.2f core_pct=%.3f\n", main->wakeupsPerSecond, main->corePercent);
    return 0;
}
