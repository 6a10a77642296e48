// How quickly the window starts and stops a cast: the time from a click on
// the share button to the first picture the receiver can show, and from a
// click on the stop button to the receiver's TEARDOWN, at 1920x1080 against
// the receiver simulator on loopback.
//
//   tools/test-env build/bench/tavelo-cast-bench [runs]
//
// The window is connected to the simulator as a receiver with the control
// channel; each run clicks share, waits for the first picture, lets the
// cast run for half a second, clicks stop and waits for TEARDOWN (default
// 20 runs). The simulator stamps its events on the same monotonic clock as
// this program (the offset is taken from a marker each run), so the pipe
// that carries its log adds nothing. The first picture counts from the
// moment the simulator has received the first whole IDR picture, plus the
// time libavcodec takes to decode it (measured here on the stream the
// simulator recorded). Prints every run, then the medians; the last line is
// "start_ms=<n> stop_ms=<n>". Aim: start under 500 ms, stop under 100 ms.

#include "bench/benchenv.h"
#include "connect/messenger.h"
#include "core/datafolder.h"
#include "mainwindow/vexoraclientmain.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/eventwait.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double nowSeconds()
{
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// The simulator's clock (seconds since it started, CLOCK_MONOTONIC) in
// this program's: what to add to an event's time.
double simClockOffset(testenv::ReceiverSim &sim, int run)
{
    const QString token = QStringLiteral("clock-%1").arg(run);
    const double before = nowSeconds();
    sim.command({{"cmd", "mark"}, {"text", token}});
    const double after = nowSeconds();
    const QJsonObject mark = sim.waitEvent({{"event", "mark"}, {"text", token}}, 5000);
    return (before + after) / 2 - mark.value("time").toDouble();
}

// Milliseconds libavcodec takes for the first picture of an Annex-B file
// (the codec configuration and the first frame); -1 when none decodes.
double firstPictureDecodeMs(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = in.readAll();
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ctx->flags |= AV_CODEC_FLAG_LOW_DELAY;
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    double spent = 0;
    bool decoded = false;
    if (avcodec_open2(ctx, codec, nullptr) == 0 && parser) {
        const uint8_t *p = reinterpret_cast<const uint8_t *>(data.constData());
        int left = data.size();
        // The parser hands out a picture once it sees where the next one
        // starts; the last one (the only one, when the cast was short) only
        // when it is flushed with empty input.
        while (!decoded) {
            const bool flushing = left == 0;
            uint8_t *out = nullptr;
            int outSize = 0;
            const int used = av_parser_parse2(parser, ctx, &out, &outSize, p, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
            if (used < 0)
                break;
            p += used;
            left -= used;
            if (outSize > 0) {
                packet->data = out;
                packet->size = outSize;
                const Clock::time_point start = Clock::now();
                if (avcodec_send_packet(ctx, packet) == 0 && avcodec_receive_frame(ctx, frame) == 0)
                    decoded = true;
                spent += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            } else if (flushing) {
                break;
            }
        }
        if (!decoded) {
            // A picture the decoder still holds.
            const Clock::time_point start = Clock::now();
            if (avcodec_send_packet(ctx, nullptr) == 0 && avcodec_receive_frame(ctx, frame) == 0)
                decoded = true;
            spent += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return decoded ? spent : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 20;
    if (!enterBenchEnvironment("an X server of 1920x1080 and a private network namespace"))
        return 2;
    {
        QSettings settings(settingsIniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("virtual_audio_enable"), 0);
        settings.setValue(QStringLiteral("extend_screen_enable"), 0);
    }

    // The receiver asks for 1920x1080; its casting ports stay clear of the
    // window's own mirror receiver.
    const QJsonObject identity{{"ports", QJsonObject{{"51040", 6040}, {"51030", 6030}}}};
    testenv::ReceiverSim sim;
    if (!startBenchReceiver(sim, QJsonObject{{"identities", QJsonArray{identity}}}))
        return 1;

    // The namespace has no adapter a person would call a network: without
    // this the window's network check ends the connection a few seconds in.
    assumeWiredNetwork();
    VexoraClientMain window;
    window.show();
    MainWindowProbe probe(window);
    const QString receiver = QStringLiteral("127.0.0.2");
    probe.connectTo(receiver, QStringLiteral("Tavelo Sim"), true, new Messenger(receiver));
    probe.wireCommands();
    if (!testenv::processEventsUntil(
                [&]() {
                    return window.currentPage() == VexoraClientMain::PageConnected && window.connection().castMode == 1;
                },
                10000)) {
        fprintf(stderr, "the window did not connect to the simulator\n");
        return 1;
    }
    auto *share = window.findChild<QPushButton *>(QStringLiteral("btn_screen_share"));
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("btn_share_stop"));

    // Every click is a person's: on the connected page, with the button shown.
    const auto clickable = [&](QPushButton *button, int run) {
        if (window.currentPage() != VexoraClientMain::PageConnected || !button->isVisible()) {
            fprintf(stderr, "run %d: the window left the connected page (page %d, status %d), no %s to click\n", run,
                    window.currentPage(), window.currentStatus(), qPrintable(button->objectName()));
            return false;
        }
        return true;
    };

    std::vector<double> starts, stops;
    for (int run = 1; run <= runs; ++run) {
        const double offset = simClockOffset(sim, run);
        const int mark = sim.mark();
        if (!clickable(share, run))
            return 1;
        const double clicked = nowSeconds();
        share->click();
        const QJsonObject first = sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 15000, mark);
        if (first.isEmpty() || !window.castController().session()) {
            fprintf(stderr, "run %d: no first picture\n", run);
            return 1;
        }
        const double arrived = first.value("time").toDouble() + offset;
        testenv::processEventsFor(500);

        // Only a TEARDOWN after this mark is the stop button's.
        const int stopMark = sim.mark();
        if (!clickable(stop, run))
            return 1;
        const double stopClicked = nowSeconds();
        stop->click();
        const QJsonObject teardown = sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 5000, stopMark);
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 5000, stopMark);
        if (teardown.isEmpty() || end.isEmpty()) {
            fprintf(stderr, "run %d: no TEARDOWN\n", run);
            return 1;
        }
        const double decodeMs = firstPictureDecodeMs(end.value("file").toString());
        if (decodeMs < 0) {
            fprintf(stderr, "run %d: the first picture does not decode\n", run);
            return 1;
        }
        const double startMs = (arrived - clicked) * 1000 + decodeMs;
        const double stopMs = (teardown.value("time").toDouble() + offset - stopClicked) * 1000;
        // The clock offset is good to a few milliseconds; a TEARDOWN well
        // before the click was not the stop button's.
        if (stopMs < -50) {
            fprintf(stderr, "run %d: a TEARDOWN %.1f ms before the stop click\n", run, -stopMs);
            return 1;
        }
        starts.push_back(startMs);
        stops.push_back(stopMs);
        printf("run=%d start_ms=%.1f (decode %.1f) stop_ms=%.1f\n", run, startMs, decodeMs, stopMs);
        fflush(stdout);
        testenv::processEventsFor(300);
    }
    const QList<QJsonObject> violations = sim.violationsExceptCutPayload();
    if (!violations.isEmpty())
        fprintf(stderr, "the simulator saw %d broken rules\n", int(violations.size()));
    sim.stop();
    printf("start_ms=%.0f stop_ms=%.0f\n", median(starts), median(stops));
    return violations.isEmpty() ? 0 : 1;
}
