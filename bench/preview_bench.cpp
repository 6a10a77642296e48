// The mirrored preview's video path under load: the receiver simulator's
// mirroring sender streams a 1920x1080 H.264 file at 30 frames per second
// into the embedded receiver, and the preview window decodes and paints it.
//
//   tools/test-env build/bench/tavelo-preview-bench [frames]
//
// Measured in one run:
//  - the CPU time (user + system, this process) per picture of our receive
//    + decode + convert + paint, from the first decoded picture to the
//    last, beside the CPU time per picture of `ffmpeg -i <same file> -f
//    null -` decoding the same file (its own threads, as it chooses);
//  - the latency from the moment a picture's packet is complete at the
//    stream server (its last byte read) to the end of painting that
//    picture in the window; pictures replaced before they were painted
//    are not counted.
// The lines before the last list our threads by CPU per picture (the
// decoder's slice threads carry the name of the thread that opened it).
// While it measures, the GUI thread runs a plain event loop, as the
// program's does, so no polling of the benchmark's own is counted. The last
// line is "ratio=<ours/ffmpeg> p50_ms=<n> p95_ms=<n>". Aim: a ratio of at
// most 1.0 and a median under one frame interval (33 ms).

#include "airplay/mirrorreceiver.h"
#include "bench/cputimes.h"
#include "preview/decoderthread.h"
#include "preview/desktop_preview_v2.h"
#include "preview/videoframeview.h"
#include "preview/videopreview.h"
#include "preview/videopreviewimpl.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Runs the event loop until done() holds (checked ten times a second) or
// ms have passed; whether done() held.
bool runUntil(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    check.start(100);
    if (!done())
        loop.exec();
    return done();
}

int fail(const char *what)
{
    std::fprintf(stderr, "preview bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("TAVELO_SOURCE_DIR"))
        qputenv("TAVELO_SOURCE_DIR", TAVELO_SOURCE_DIR);
    const int frames = argc > 1 ? std::max(60, atoi(argv[1])) : 300;
    if (!testenv::inPrivateNetwork())
        return fail("run it inside tools/test-env (a private network namespace)");
    testenv::PrivateDataFolder data;
    if (!data.install())
        return fail("no private data folder");
    QTemporaryDir dir;
    const QString video = dir.filePath(QStringLiteral("bench.h264"));

    // A live stream as a mirroring box sends it: no pictures held back.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-frames:v",
                  QString::number(frames), "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency",
                  "-pix_fmt", "yuv420p", "-g", "60", "-f", "h264", video});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return fail("ffmpeg could not make the stream");

    // ffmpeg decoding the same file.
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    QProcess decode;
    decode.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", video, "-f", "null", "-"});
    if (!decode.waitForFinished(600000) || decode.exitCode() != 0)
        return fail("ffmpeg could not decode the stream");
    const double ffmpegPerFrame = (cpuSeconds(RUSAGE_CHILDREN) - childrenBefore) / frames;

    MirrorReceiver::setSharedPorts(0, 0);
    desktop_preview_v2 window;
    VideoPreviewImpl *impl = window.videoPreview()->impl();

    std::mutex mutex;
    std::unordered_map<qint64, Clock::time_point> arrived;
    std::vector<double> latencies;
    impl->decoder()->setPacketObserver([&](qint64 number) {
        std::lock_guard<std::mutex> lock(mutex);
        arrived[number] = Clock::now();
    });
    window.videoPreview()->view()->setPaintObserver([&](qint64 number) {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = arrived.find(number);
        if (it != arrived.end()) {
            latencies.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
            arrived.erase(it);
        }
    });

    testenv::ReceiverSim sim;
    const QJsonObject sender{{"rtsp_port", MirrorReceiver::shared()->rtspPort()}, {"video_file", video},
                             {"loop", false}, {"fps", 30}, {"audio", false}};
    const QJsonObject scenario{{"identities", QJsonArray{QJsonObject{{"name", "box"}, {"address", "127.0.0.2"},
                                                                     {"discovery", QJsonObject{{"enabled", false}}},
                                                                     {"mirror_sender", sender}}}}};
    if (!sim.start(scenario, {"--set", R"(ports={"51040":0,"51030":0})"}))
        return fail(qPrintable(sim.errorString()));

    window.startPreview(QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.1"), true);
    decoderThread *decoder = impl->decoder();
    if (!runUntil([&] { return decoder->decodedFrames() > 0; }, 60000))
        return fail("no picture arrived");
    const int firstDecoded = decoder->decodedFrames();
    const bench::ThreadTimes threadsBefore = bench::threadTimes();
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    const Clock::time_point wallBefore = Clock::now();
    if (!runUntil([&] { return decoder->decodedFrames() >= frames; }, frames * 1000))
        return fail("the stream stopped early");
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    const bench::ThreadTimes threadsAfter = bench::threadTimes();
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const int measured = decoder->decodedFrames() - firstDecoded;
    runUntil([] { return false; }, 200); // the last paints
    window.stopPreview();
    sim.stop();

    const double oursPerFrame = cpu / std::max(1, measured);
    const double ratio = oursPerFrame / std::max(1e-9, ffmpegPerFrame);
    std::vector<double> painted;
    {
        std::lock_guard<std::mutex> lock(mutex);
        painted = latencies;
    }
    std::vector<std::pair<double, QByteArray>> rows;
    for (auto it = threadsAfter.seconds.cbegin(); it != threadsAfter.seconds.cend(); ++it) {
        const double used = it.value() - threadsBefore.seconds.value(it.key(), 0);
        if (used > 0)
            rows.emplace_back(used, threadsAfter.names.value(it.key()) + ' ' + QByteArray::number(it.key()));
    }
    std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &row : rows)
        std::printf("thread %-24s ms_per_picture=%.2f\n", row.second.constData(),
                    row.first * 1000 / std::max(1, measured));
    std::printf("stream: %d pictures of 1920x1080 at 30 per second; %d decoded in %.1f s, %zu painted\n", frames,
                measured, wall, painted.size());
    std::printf("cpu per picture: ours %.2f ms (receive + decode + convert + paint), ffmpeg -f null %.2f ms\n",
                oursPerFrame * 1000, ffmpegPerFrame * 1000);
    std::printf("packet complete to picture painted: median %.1f ms, 95th percentile %.1f ms, max %.1f ms\n",
                percentile(painted, 0.5), percentile(painted, 0.95), percentile(painted, 1.0));
    std::printf("ratio=%.2f p50_ms=%.1f p95_ms=%.1f\n", ratio, percentile(painted, 0.5), percentile(painted, 0.95));
    return 0;
}
