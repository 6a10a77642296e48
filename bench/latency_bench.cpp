// Glass-to-glass latency of the video stream on loopback: a region of the
// screen changes colour, and the time until a picture that shows the new
// colour has been received and decoded at the receiver end is measured.
//
//   tools/test-env build/bench/tavelo-latency-bench [changes]
//
// The mirroring loop casts the 1920x1080 test screen at 20 frames per
// second to a receiver inside this program (a TCP server on 127.0.0.1 that
// decodes every packet with libavcodec's H.264 decoder, one thread, no frame
// delay). A corner of the screen keeps changing so the loop runs at its full
// frame rate; every 200-400 ms (so the changes fall anywhere between two
// frames) a 320x240 region flips between black and white, and the latency
// is the time from the change (XSync returned) to the decoded picture whose
// region has the new colour. Prints median and 95th percentile in
// milliseconds and in frame intervals; the last line is
// "p50_ms=<n> p95_ms=<n>". Aim: a median of at most 1.5 frame intervals.

#include "core/socketporttool.h"
#include "engine/desktop_namager.h"
#include "platform/window.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QRect>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int FrameRate = 20;
constexpr int RegionX = 800, RegionY = 420, RegionW = 320, RegionH = 240;

// The receiver: accepts the loop's connection, reads packets, decodes them
// and publishes the luma of the region's centre for every decoded picture.
class Receiver {
public:
    bool listen()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof addr;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
            || ::listen(m_listener, 1) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
            return false;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { run(); });
        return true;
    }

    void stop()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
        ::close(m_listener);
    }

    quint16 port() const { return m_port; }

    // Waits until a picture decoded after `after` has its region's luma on
    // the expected side; the decode time, or Clock::time_point() on timeout.
    Clock::time_point waitFor(bool white, Clock::time_point after, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            for (const Sample &s : m_samples) {
                if (s.time > after && (white ? s.luma > 180 : s.luma < 60))
                    return s.time;
            }
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout)
                return Clock::time_point();
        }
    }

    int pictures() const { return m_pictures; }

private:
    struct Sample {
        Clock::time_point time;
        int luma;
    };

    bool readExactly(uchar *buffer, size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::recv(m_connection, buffer, size, 0);
            if (n <= 0)
                return false;
            buffer += n;
            size -= size_t(n);
        }
        return true;
    }

    void run()
    {
        m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_connection < 0)
            return;
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        AVCodecContext *ctx = avcodec_alloc_context3(codec);
        ctx->thread_count = 1; // frame threads would hold pictures back
        ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
        avcodec_open2(ctx, codec, nullptr);
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        uchar header[128];
        while (!m_stop && readExactly(header, sizeof header)) {
            quint32 length = 0;
            std::memcpy(&length, header, 4);
            if (length > 64u * 1024 * 1024 || av_new_packet(packet, int(length)) < 0)
                break;
            if (!readExactly(packet->data, length))
                break;
            if (avcodec_send_packet(ctx, packet) == 0) {
                while (avcodec_receive_frame(ctx, frame) == 0) {
                    const int scaleX = frame->width * 1000 / 1920, scaleY = frame->height * 1000 / 1080;
                    const int x = (RegionX + RegionW / 2) * scaleX / 1000, y = (RegionY + RegionH / 2) * scaleY / 1000;
                    const int luma = frame->data[0][y * frame->linesize[0] + x];
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_samples.push_back({Clock::now(), luma});
                    if (m_samples.size() > 64)
                        m_samples.erase(m_samples.begin());
                    ++m_pictures;
                    m_changed.notify_all();
                }
            }
            av_packet_unref(packet);
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
    }

    int m_listener = -1;
    int m_connection = -1;
    quint16 m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Sample> m_samples;
    std::atomic<int> m_pictures{0};
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t index = size_t(std::ceil(p * double(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !testenv::inPrivateNetwork()) {
        fprintf(stderr, "needs an X server of 1920x1080 and a private network namespace: run it under tools/test-env\n");
        return 2;
    }
    testenv::XPainter painter;
    if (!painter.isOpen()) {
        fprintf(stderr, "no X server\n");
        return 2;
    }
    const QRect region(RegionX, RegionY, RegionW, RegionH);
    painter.fillRootRect(QRect(0, 0, 1920, 1080), 0x808080);
    painter.fillRootRect(region, 0x000000);

    Receiver receiver;
    if (!receiver.listen()) {
        fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    socketPortTool::instance()->setMirrorDataPort(receiver.port());
    desktop_namager loop(QStringLiteral("127.0.0.1"));
    loop.setCastingParam(1920, 1080, FrameRate);
    loop.setShareWindow(plat::desktopWindow());
    loop.startMirror();

    // The corner keeps changing, 60 times a second, on a thread of its own.
    std::atomic<bool> animate{true};
    std::thread corner([&] {
        testenv::XPainter cornerPainter;
        for (unsigned long step = 0; animate; ++step) {
            cornerPainter.fillRootRect(QRect(0, 0, 64, 64), quint32((step * 0x030507) & 0xffffff));
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
        }
    });

    // Let the stream settle (first key frame, rate control).
    const auto settle = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < settle && receiver.pictures() < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

    std::vector<double> latencies;
    int missed = 0;
    bool white = false;
    QRandomGenerator random(20240);
    for (int i = 0; i < changes; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200 + random.bounded(200)));
        white = !white;
        painter.fillRootRect(region, white ? 0xffffff : 0x000000);
        const auto changed = Clock::now();
        const auto seen = receiver.waitFor(white, changed, std::chrono::milliseconds(2000));
        if (seen == Clock::time_point())
            ++missed;
        else
            latencies.push_back(std::chrono::duration<double, std::milli>(seen - changed).count());
    }

    animate = false;
    corner.join();
    loop.stopMirror();
    receiver.stop();

    const double interval = 1000.0 / FrameRate;
    const double p50 = percentile(latencies, 0.5), p95 = percentile(latencies, 0.95);
    printf("changes=%d seen=%zu missed=%d, 1920x1080 at %d frames per second (interval %.0f ms), pictures=%d\n",
           changes, latencies.size(), missed, FrameRate, interval, receiver.pictures());
    if (!latencies.empty())
        printf("latency_ms: median=%.1f p95=%.1f min=%.1f max=%.1f\n", p50, p95,
               *std::min_element(latencies.begin(), latencies.end()),
               *std::max_element(latencies.begin(), latencies.end()));
    printf("latency_intervals: median=%.2f p95=%.2f (aim: median <= 1.5)\n", p50 / interval, p95 / interval);
    printf("p50_ms=%.0f p95_ms=%.0f\n", p50, p95);
    return latencies.empty() || loop.errorCode() != 0 ? 1 : 0;
}
