// Resident memory of a whole cast: a casting session (video at 1920x1080,
// sound and cursor) against the receiver simulator for 60 seconds while the
// screen keeps changing, with the process's resident size sampled once a
// second.
//
//   tools/test-env build/bench/tavelo-memory-bench [seconds]
//
// Prints one line per second, then the resident size after the first 5
// seconds (the streams' buffers are in place by then) and at the end; the
// last line is "rss_start_mb=<n> rss_end_mb=<n> growth_mb=<n>". Aim: no
// growth beyond noise (a megabyte or two) after the first seconds.

#include "bench/benchenv.h"
#include "core/datafolder.h"
#include "engine/desktop_rtsp.h"
#include "platform/window.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(10, atoi(argv[1])) : 60;
    if (!enterBenchEnvironment("an X server of 1920x1080 and a private network namespace"))
        return 2;
    QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);

    testenv::ReceiverSim sim;
    if (!startBenchReceiver(sim))
        return 1;

    // Rectangles of changing colour all over the screen, 30 times a second.
    std::atomic<bool> paint{true};
    std::thread painter([&] {
        testenv::XPainter x;
        for (unsigned long step = 0; paint; ++step) {
            x.fillRootRect(QRect(int((step * 97) % 1700), int((step * 61) % 900), 220, 180),
                           quint32((step * 0x0a1b2c) & 0xffffff));
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    });

    int lastStatus = 1;
    desktop_rtsp session("127.0.0.2", plat::desktopWindow(), false);
    QObject::connect(&session, &desktop_rtsp::notifyStatus, [&](int s) { lastStatus = s; });
    session.startRTSP();

    printf("rss_before_cast_mb=%.1f\n", residentMb());
    double atFive = -1, atEnd = -1;
    QElapsedTimer clock;
    clock.start();
    for (int s = 1; s <= seconds; ++s) {
        runEventsFor(int(qMax<qint64>(0, qint64(s) * 1000 - clock.elapsed())));
        const double rss = residentMb();
        printf("t=%ds rss_mb=%.1f status=%d\n", s, rss, lastStatus);
        fflush(stdout);
        if (s == 5)
            atFive = rss;
        atEnd = rss;
    }
    session.stopRTSP();
    paint = false;
    painter.join();
    const QJsonObject stats = sim.command({{"cmd", "stats"}}).value("stats").toObject().value("r1").toObject();
    printf("video_frames=%d audio_datagrams=%d cursor_datagrams=%d\n",
           stats.value("video").toObject().value("frames").toInt(),
           stats.value("audio").toObject().value("datagrams").toInt(),
           stats.value("cursor").toObject().value("datagrams").toInt());
    sim.stop();
    printf("rss_start_mb=%.1f rss_end_mb=%.1f growth_mb=%.1f\n", atFive, atEnd, atEnd - atFive);
    return lastStatus == 0 ? 0 : 1;
}
