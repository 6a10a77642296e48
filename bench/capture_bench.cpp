// CPU time per frame of our capture + BGRA-to-YUV + H.264 pipeline against
// ffmpeg's x11grab + libx264 with the same x264 settings, in one run on the
// same moving 1920x1080 picture.
//
//   tools/test-env build/bench/tavelo-capture-bench [frames]
//
// A child process keeps a pattern scrolling on the X server while both
// pipelines take frames at 20 per second; each pipeline's CPU time (user +
// system, all threads) is divided by the frames it took. Set-up is left out
// on both sides: ours is measured after init, ffmpeg's start-up is taken out
// by subtracting a run of 10 frames. The last line is "ratio=<ours/ffmpeg>"
// (ours: the slower of our two grabbers).

#include "bench/spawn.h"
#include "encoder/ffencoder.h"
#include "engine/desktop_dccapture.h"
#include "engine/desktop_dxgicapture.h"
#include "platform/window.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int FrameRate = 20;

double cpuSeconds(const rusage &r)
{
    return double(r.ru_utime.tv_sec) + r.ru_utime.tv_usec / 1e6 + double(r.ru_stime.tv_sec)
        + r.ru_stime.tv_usec / 1e6;
}

double processCpuSeconds()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return cpuSeconds(r);
}

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// The child: scrolls a textured picture across the root window, 4 pixels a
// step at 60 steps per second, until it is told to stop.
int paint()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    const int screen = DefaultScreen(dpy);
    const Window root = RootWindow(dpy, screen);
    const int tileWidth = Width * 2;
    std::vector<quint32> pixels(size_t(tileWidth) * Height);
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < tileWidth; ++x) {
            const int bx = x / 32, by = y / 32;
            quint32 hash = quint32(bx * 73856093) ^ quint32(by * 19349663);
            hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
            const int r = (x * 255 / tileWidth + int(hash & 0x3f)) & 0xff;
            const int g = (y * 255 / Height + int((hash >> 8) & 0x3f)) & 0xff;
            const int b = ((x + y) / 3 + int((hash >> 16) & 0x7f)) & 0xff;
            const bool line = (x + 2 * y) % 97 < 2 || (x % 240) < 1;
            pixels[size_t(y) * tileWidth + x] = line ? 0xffffff : (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
        }
    }
    const Pixmap tile = XCreatePixmap(dpy, root, tileWidth, Height, DefaultDepth(dpy, screen));
    XImage *image = XCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, 0,
                                 reinterpret_cast<char *>(pixels.data()), tileWidth, Height, 32, tileWidth * 4);
    image->byte_order = LSBFirst;
    GC gc = XCreateGC(dpy, tile, 0, nullptr);
    XPutImage(dpy, tile, gc, image, 0, 0, 0, 0, tileWidth, Height);
    image->data = nullptr;
    XDestroyImage(image);
    for (int step = 0;; ++step) {
        const int offset = (step * 4) % Width;
        XCopyArea(dpy, tile, root, gc, offset, 0, Width, Height, 0, 0);
        XSync(dpy, False);
        std::this_thread::sleep_for(std::chrono::microseconds(1000000 / 60));
    }
}

struct Result {
    double cpuPerFrameMs = 0;
    double capturePerFrameMs = 0;
    int frames = 0;
    long long bytes = 0;
};

// Our pipeline as the mirroring loop runs it: grab, then encode, paced.
template <typename Grabber>
Result runOurs(Grabber &grabber, int frames)
{
    Result result;
    FFEncoder encoder;
    if (encoder.init(Width, Height, nullptr, FrameRate, Width, Height) != 0)
        return result;
    std::vector<uchar> out(IScreenEncoder::OutputBufferSize);
    grabber.setDrawCursor(true);
    grabber.grab(); // the duplication grabber never returns its first frame
    const auto interval = std::chrono::microseconds(1000000 / FrameRate);
    auto next = std::chrono::steady_clock::now();
    double captureCpu = 0;
    const double start = processCpuSeconds();
    for (int i = 0; i < frames; ++i) {
        next += interval;
        const double t0 = threadCpuSeconds();
        uchar *frame = grabber.grab();
        captureCpu += threadCpuSeconds() - t0;
        if (frame) {
            int length = 0;
            encoder.encode(frame, out.data(), &length, 0);
            result.bytes += length;
            ++result.frames;
        }
        std::this_thread::sleep_until(next);
    }
    const double used = processCpuSeconds() - start;
    encoder.close();
    if (result.frames > 0) {
        result.cpuPerFrameMs = used * 1000 / result.frames;
        result.capturePerFrameMs = captureCpu * 1000 / result.frames;
    }
    return result;
}

// ffmpeg with the same x264 settings, as a child process: its CPU time in
// seconds, or a negative value when it failed.
double ffmpegCpuSeconds(int frames)
{
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray size = QByteArray::number(Width) + 'x' + QByteArray::number(Height);
    const QByteArray count = QByteArray::number(frames);
    const QByteArray rate = QByteArray::number(FrameRate);
    const std::vector<QByteArray> args = {"ffmpeg", "-hide_banner", "-loglevel", "fatal", "-nostdin",
                                    "-f", "x11grab", "-framerate", rate, "-video_size", size,
                                    "-i", display, "-frames:v", count, "-c:v", "libx264",
                                    "-preset", "superfast", "-tune", "zerolatency", "-pix_fmt", "yuv420p",
                                    "-bf", "0", "-refs", "1", "-f", "null", "-"};
    const pid_t pid = bench::spawnProgram(args);
    if (pid == 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return cpuSeconds(usage);
}

Result runFfmpeg(int frames)
{
    Result result;
    const int warmUp = 10;
    const double full = ffmpegCpuSeconds(frames);
    const double startOnly = ffmpegCpuSeconds(warmUp);
    if (full < 0 || startOnly < 0)
        return result;
    result.frames = frames - warmUp;
    result.cpuPerFrameMs = (full - startOnly) * 1000 / result.frames;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && strcmp(argv[1], "--paint") == 0)
        return paint();
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? qMax(20, atoi(argv[1])) : 200;
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        fprintf(stderr, "needs an X server of 1920x1080: run it under tools/test-env\n");
        return 2;
    }

    // The painter runs as a process of its own so its CPU time counts for neither side.
    char self[] = "/proc/self/exe";
    char paintArg[] = "--paint";
    char *paintArgv[] = {self, paintArg, nullptr};
    pid_t painter = 0;
    if (posix_spawn(&painter, "/proc/self/exe", nullptr, nullptr, paintArgv, environ) != 0) {
        fprintf(stderr, "cannot start the painter\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));

    Result screen, duplication;
    {
        desktop_dccapture grabber(plat::desktopWindow());
        if (grabber.dataSize() != Width * Height * 4)
            fprintf(stderr, "the screen is not %dx%d\n", Width, Height);
        screen = runOurs(grabber, frames);
    }
    {
        desktop_dxgicapture grabber(plat::desktopWindow());
        duplication = runOurs(grabber, frames);
    }
    const Result ffmpeg = runFfmpeg(frames);

    kill(painter, SIGTERM);
    waitpid(painter, nullptr, 0);

    printf("frames=%d at %d per second, %dx%d\n", frames, FrameRate, Width, Height);
    printf("ours_screen_grabber: cpu_ms_per_frame=%.2f capture_ms=%.2f kbytes_per_frame=%.1f\n",
           screen.cpuPerFrameMs, screen.capturePerFrameMs, screen.frames ? screen.bytes / 1024.0 / screen.frames : 0);
    printf("ours_duplication_grabber: cpu_ms_per_frame=%.2f capture_ms=%.2f kbytes_per_frame=%.1f\n",
           duplication.cpuPerFrameMs, duplication.capturePerFrameMs,
           duplication.frames ? duplication.bytes / 1024.0 / duplication.frames : 0);
    printf("ffmpeg_x11grab_libx264: cpu_ms_per_frame=%.2f\n", ffmpeg.cpuPerFrameMs);
    if (screen.frames == 0 || duplication.frames == 0 || ffmpeg.frames == 0) {
        printf("ratio=nan\n");
        return 1;
    }
    const double ours = qMax(screen.cpuPerFrameMs, duplication.cpuPerFrameMs);
    printf("ratio=%.3f\n", ours / ffmpeg.cpuPerFrameMs);
    return 0;
}
