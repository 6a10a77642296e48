// CPU cost of casting a static desktop: a slide on a 1920x1080 screen, the
// pointer resting on it and silence playing, cast whole (video, sound,
// cursor) to the receiver simulator; beside it, ffmpeg's x11grab + libx264
// (superfast, zerolatency) on the same still screen at 20 frames a second.
//
//   tools/test-env build/bench/tavelo-static-bench [seconds]
//
// Both sides are measured as a percentage of one core over `seconds`
// (default 30) after the first 5. Ours counts every thread of this process
// except its main thread, which only reads the simulator's log; ffmpeg's
// counts its whole process. The lines before the last show the CPU per
// thread of ours (the threads carry their workers' names) and what reached
// the receiver per second, so a change that saves work can be checked for
// sending the same streams, and how many pictures x264 encoded in the
// window (none once it has settled on the still screen). The last line is
// "idle_core_pct=<ours> ratio=<ours/ffmpeg>". Aim: at most 5 % of a core.

#include "bench/benchenv.h"
#include "bench/cputimes.h"
#include "bench/spawn.h"
#include "core/datafolder.h"
#include "engine/desktop_rtsp.h"
#include "platform/screencapture.h"
#include "platform/window.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::readFile;
using bench::statCpuSeconds;
using bench::ThreadTimes;
using bench::threadTimes;

constexpr int WarmUpSeconds = 5;

// What the receiver had counted: video frames, sound and cursor datagrams.
struct WireCounts {
    int frames = 0;
    int configs = 0;
    int sound = 0;
    int cursor = 0;
};

WireCounts wireCounts(testenv::ReceiverSim &sim)
{
    const QJsonObject s = sim.command({{"cmd", "stats"}}).value("stats").toObject().value("r1").toObject();
    WireCounts c;
    c.frames = s.value("video").toObject().value("frames").toInt();
    c.configs = s.value("video").toObject().value("configs").toInt();
    c.sound = s.value("audio").toObject().value("datagrams").toInt();
    c.cursor = s.value("cursor").toObject().value("datagrams").toInt();
    return c;
}

// A digest of what the screen shows, to tell that it stayed still.
QByteArray screenDigest()
{
    plat::ScreenGrabber grabber(QRect(0, 0, 1920, 1080));
    if (!grabber.grab())
        return QByteArray();
    return QCryptographicHash::hash(QByteArray::fromRawData(reinterpret_cast<const char *>(grabber.data()),
                                                            grabber.byteCount()),
                                    QCryptographicHash::Sha1);
}

// A slide: a light page with a title bar, a picture and lines of "text".
void paintSlide(testenv::XPainter &x)
{
    x.fillRoot(0xf4f1ea);
    x.fillRootRect(QRect(0, 0, 1920, 150), 0x1f3a5f);
    x.fillRootRect(QRect(120, 40, 900, 70), 0xffffff);
    x.fillRootRect(QRect(1180, 260, 620, 620), 0x6a9fd8);
    x.fillRootRect(QRect(1260, 340, 460, 300), 0xe8b04a);
    for (int line = 0; line < 12; ++line) {
        const int width = 600 + (line * 173) % 380;
        x.fillRootRect(QRect(140, 260 + line * 56, width, 22), 0x333333);
    }
    x.sync();
}

// ffmpeg's share of a core over `seconds` after the first WarmUpSeconds, or
// a negative value when it did not run.
double ffmpegCorePercent(int seconds)
{
    const QByteArray display = qgetenv("DISPLAY");
    const std::vector<QByteArray> args = {"ffmpeg", "-hide_banner", "-loglevel", "fatal", "-nostdin",
                                    "-f", "x11grab", "-framerate", "20", "-video_size", "1920x1080",
                                    "-i", display, "-c:v", "libx264", "-preset", "superfast",
                                    "-tune", "zerolatency", "-pix_fmt", "yuv420p", "-f", "null", "-"};
    const pid_t pid = bench::spawnProgram(args);
    if (pid == 0)
        return -1;
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    runEventsFor(WarmUpSeconds * 1000);
    QElapsedTimer clock;
    clock.start();
    const double before = statCpuSeconds(readFile(stat));
    runEventsFor(seconds * 1000);
    const double after = statCpuSeconds(readFile(stat));
    const double wall = clock.elapsed() / 1000.0;
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    if (before < 0 || after < 0)
        return -1;
    return (after - before) / wall * 100;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 30;
    if (!enterBenchEnvironment("an X server of 1920x1080, PulseAudio and a private network namespace"))
        return 2;
    QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);

    testenv::XPainter x;
    if (!x.isOpen() || x.screenSize() != QSize(1920, 1080)) {
        fprintf(stderr, "the X server is not 1920x1080\n");
        return 2;
    }
    paintSlide(x);
    x.setRootCursor(24, 0x202020, 0xffffff, QPoint(2, 2));
    x.movePointer(QPoint(1500, 900));

    // Silence, played the way a player would: a stream into the default sink.
    QProcess silence;
    silence.start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--raw"),
                                            QStringLiteral("--latency-msec=20"), QStringLiteral("/dev/zero")});
    if (!silence.waitForStarted(5000)) {
        fprintf(stderr, "pacat did not start\n");
        return 2;
    }

    testenv::ReceiverSim sim;
    if (!startBenchReceiver(sim))
        return 1;

    int lastStatus = 1;
    desktop_rtsp session("127.0.0.2", plat::desktopWindow(), false);
    QObject::connect(&session, &desktop_rtsp::notifyStatus, [&](int s) { lastStatus = s; });
    session.startRTSP();
    QElapsedTimer limit;
    limit.start();
    while (lastStatus != 0 && limit.elapsed() < 30000)
        runEventsFor(50);
    if (lastStatus != 0) {
        fprintf(stderr, "the cast did not start (status %d)\n", lastStatus);
        session.stopRTSP();
        return 1;
    }

    runEventsFor(WarmUpSeconds * 1000);
    const QByteArray stillBefore = screenDigest();
    sim.command({{"cmd", "set"}, {"path", "video.log_packets"}, {"value", true}});
    const int mark = sim.mark();
    const WireCounts wireBefore = wireCounts(sim);
    const ThreadTimes before = threadTimes();
    QElapsedTimer clock;
    clock.start();
    runEventsFor(seconds * 1000);
    const ThreadTimes after = threadTimes();
    const double wall = clock.elapsed() / 1000.0;
    const WireCounts wireAfter = wireCounts(sim);
    const int violations = sim.violationsExceptCutPayload(mark).size();
    // Pictures of more than a few dozen bytes come from x264; once it has
    // settled on a still screen, none should.
    int encodedPictures = 0;
    for (const QJsonObject &p : sim.events({{"service", "video"}, {"event", "packet"}, {"type", 257}}, mark))
        encodedPictures += p.value("length").toInt() >= 100;
    const bool still = !stillBefore.isEmpty() && screenDigest() == stillBefore;
    const bool stillCasting = lastStatus == 0;
    session.stopRTSP();
    sim.stop();
    silence.kill();
    silence.waitForFinished();

    const int mainThread = int(getpid());
    double ours = 0;
    std::vector<std::pair<double, QByteArray>> rows;
    for (auto it = after.seconds.cbegin(); it != after.seconds.cend(); ++it) {
        const double used = it.value() - before.seconds.value(it.key(), 0);
        if (it.key() == mainThread)
            continue;
        ours += used;
        if (used > 0)
            rows.emplace_back(used, after.names.value(it.key()) + ' ' + QByteArray::number(it.key()));
    }
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &row : rows)
        printf("thread %-24s core_pct=%.2f\n", row.second.constData(), row.first / wall * 100);
    printf("receiver_per_second video_frames=%.2f codec_configs=%d sound_datagrams=%.2f cursor_datagrams=%.2f "
           "violations=%d\n",
           (wireAfter.frames - wireBefore.frames) / wall, wireAfter.configs - wireBefore.configs,
           (wireAfter.sound - wireBefore.sound) / wall, (wireAfter.cursor - wireBefore.cursor) / wall, violations);
    printf("pictures_from_x264=%d of %d\n", encodedPictures, wireAfter.frames - wireBefore.frames);
    const double oursPct = ours / wall * 100;
    printf("ours_core_pct=%.2f over %.1f s\n", oursPct, wall);
    fflush(stdout);

    const QByteArray ffmpegBefore = screenDigest();
    const double ffmpegPct = ffmpegCorePercent(seconds);
    printf("ffmpeg_x11grab_libx264_core_pct=%.2f\n", ffmpegPct);
    if (!still || screenDigest() != ffmpegBefore)
        fprintf(stderr, "the screen changed during a measurement (another program drew on it?): run again\n");
    if (!stillCasting || ffmpegPct <= 0 || !still) {
        printf("idle_core_pct=%.2f ratio=nan\n", oursPct);
        return 1;
    }
    printf("idle_core_pct=%.2f ratio=%.3f\n", oursPct, oursPct / ffmpegPct);
    return 0;
}
