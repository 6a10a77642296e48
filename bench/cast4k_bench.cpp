// What a 4K desktop costs beside a 1080p one: the same moving picture
// (rectangles of changing colour, 30 a second, as in the memory bench, laid
// out in proportion to the screen, so both casts send the same picture)
// cast whole (video, sound, cursor) to the receiver simulator, which asks
// for 1920x1080 at 30 pictures a second, once from an X server of 1920x1080
// and once from one of 3840x2160 (scaled down to 1920x1080 on the way).
// Both X servers are the benchmark's own; each cast runs in a child process
// of its own (this program again, with --one), so nothing of one is counted
// in the other.
//
//   tools/test-env build/bench/tavelo-4k-bench [rounds]
//
// Each cast lasts 45 seconds; measured are the CPU time of the casting
// process (every thread; the painter is a thread of it too) and the
// pictures the receiver got, from the 10th to the 40th second. Rounds
// (default 1) alternate 1080p and 4K; the figures are the medians. The last
// line is "ratio_4k=<cpu 4k / cpu 1080p> fps_4k=<n> fps_1080=<n>". Aim: a
// ratio of at most 1.2 at the same picture rate.

#include "bench/benchenv.h"
#include "core/datafolder.h"
#include "engine/desktop_rtsp.h"
#include "platform/window.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int CastSeconds = 45;
constexpr int FromSecond = 10;
constexpr int ToSecond = 40;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runEventsUntil(const QElapsedTimer &clock, qint64 ms)
{
    const qint64 left = ms - clock.elapsed();
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
    loop.exec();
}

int videoFrames(testenv::ReceiverSim &sim)
{
    return sim.command({{"cmd", "stats"}})
        .value("stats")
        .toObject()
        .value("r1")
        .toObject()
        .value("video")
        .toObject()
        .value("frames")
        .toInt();
}

// One cast on the X server in DISPLAY; prints "cores=<n> fps=<n> size=<w>x<h>".
int castOnce()
{
    if (!enterBenchEnvironment("an X server and a private network namespace"))
        return 2;
    QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);
    testenv::XPainter screen;
    if (!screen.isOpen())
        return 2;

    testenv::ReceiverSim sim;
    if (!startBenchReceiver(sim))
        return 1;

    std::atomic<bool> paint{true};
    const int scale = qMax(1, screen.screenSize().width() / 1920);
    std::thread painter([&] {
        testenv::XPainter x;
        for (unsigned long step = 0; paint; ++step) {
            x.fillRootRect(QRect(int((step * 97) % 1700) * scale, int((step * 61) % 900) * scale, 220 * scale,
                                 180 * scale),
                           quint32((step * 0x0a1b2c) & 0xffffff));
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    });

    int lastStatus = 1;
    desktop_rtsp session("127.0.0.2", plat::desktopWindow(), false);
    QObject::connect(&session, &desktop_rtsp::notifyStatus, [&](int s) { lastStatus = s; });
    QElapsedTimer clock;
    clock.start();
    session.startRTSP();
    runEventsUntil(clock, FromSecond * 1000);
    const double cpuFrom = cpuSeconds();
    const int framesFrom = videoFrames(sim);
    const qint64 from = clock.elapsed();
    runEventsUntil(clock, ToSecond * 1000);
    const double cpuTo = cpuSeconds();
    const int framesTo = videoFrames(sim);
    const double seconds = (clock.elapsed() - from) / 1000.0;
    runEventsUntil(clock, CastSeconds * 1000);
    session.stopRTSP();
    paint = false;
    painter.join();
    sim.stop();
    const QSize size = screen.screenSize();
    printf("cores=%.3f fps=%.2f size=%dx%d status=%d\n", (cpuTo - cpuFrom) / seconds, (framesTo - framesFrom) / seconds,
           size.width(), size.height(), lastStatus);
    return lastStatus == 0 ? 0 : 1;
}

struct Result {
    double cores = -1;
    double fps = -1;
};

Result castOn(const QString &display)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one")});
    if (!child.waitForFinished((CastSeconds + 60) * 1000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    const QByteArray out = child.readAllStandardOutput().trimmed();
    const QList<QByteArray> lines = out.split('\n');
    Result r;
    for (const QByteArray &field : lines.last().split(' ')) {
        if (field.startsWith("cores="))
            r.cores = field.mid(6).toDouble();
        else if (field.startsWith("fps="))
            r.fps = field.mid(4).toDouble();
    }
    if (child.exitCode() != 0)
        r = Result();
    printf("%s: %s\n", qPrintable(display), lines.last().constData());
    fflush(stdout);
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--one") == 0)
        return castOnce();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    if (!testenv::inPrivateNetwork()) {
        fprintf(stderr, "needs a private network namespace: run it under tools/test-env\n");
        return 2;
    }

    QTemporaryDir logs;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    testenv::XServerProcess hd, uhd;
    QString why;
    for (auto [server, size] : {std::pair{&hd, "1920x1080x24"}, std::pair{&uhd, "3840x2160x24"}}) {
        if (xvfb.isEmpty()
            || !server->start(xvfb,
                              {QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(size),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                               QStringLiteral("+extension"), QStringLiteral("Composite")},
                              400, logs.filePath(QString::fromLatin1(size)), &why)) {
            fprintf(stderr, "no X server of %s: %s\n", size, qPrintable(xvfb.isEmpty() ? "no Xvfb" : why));
            return 2;
        }
    }

    std::vector<double> coresHd, coresUhd, fpsHd, fpsUhd;
    for (int round = 0; round < rounds; ++round) {
        const Result a = castOn(hd.display());
        const Result b = castOn(uhd.display());
        if (a.cores <= 0 || b.cores <= 0) {
            fprintf(stderr, "a cast failed\n");
            return 1;
        }
        coresHd.push_back(a.cores);
        fpsHd.push_back(a.fps);
        coresUhd.push_back(b.cores);
        fpsUhd.push_back(b.fps);
    }
    const double hdCores = median(coresHd), uhdCores = median(coresUhd);
    printf("cores_1080=%.3f cores_4k=%.3f\n", hdCores, uhdCores);
    printf("ratio_4k=%.2f fps_4k=%.1f fps_1080=%.1f\n", uhdCores / hdCores, median(fpsUhd), median(fpsHd));
    return 0;
}
