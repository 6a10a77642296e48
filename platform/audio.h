#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace plat::audio {

// The sound server's playback devices (PulseAudio sinks; also works on
// pipewire-pulse). Every call opens a short connection of its own, so the
// functions may be used on any thread; each fails (empty, false, nullopt)
// when no sound server can be reached.

struct SinkInfo {
    QString name;        // e.g. "alsa_output.pci-0000_00_1f.3.analog-stereo"
    QString description; // the friendly name the user sees
    bool muted = false;
    int volumePercent = 0; // average of the channels, 100 = normal
    int channels = 0;
    int rate = 0;
};

QString defaultSink();
QList<SinkInfo> sinks();
bool setDefaultSink(const QString &name);
std::optional<bool> sinkMute(const QString &name);
bool setSinkMute(const QString &name, bool mute);

// The layout of captured samples: interleaved 32-bit float (native little
// endian), `channels` per frame, `rate` frames per second.
struct SampleSpec {
    int rate = 0;
    int channels = 0;
    int bytesPerFrame() const { return channels * 4; }
};

// Records what a sink plays (its monitor source) at the sink's own rate and
// channel count, in fragments of about 10 ms so that a reader sees a stop
// request quickly. open(), read() and close() run on one thread;
// interrupt() may be called from any other thread at any time.
class LoopbackCapture {
public:
    LoopbackCapture();
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture &) = delete;
    LoopbackCapture &operator=(const LoopbackCapture &) = delete;

    // Starts recording `<sink>.monitor`; the layout chosen goes to *got.
    bool open(const QString &sink, SampleSpec *got);
    // Waits for captured sound and copies at most maxSize bytes (whole
    // frames) of it. Returns the byte count, 0 once interrupt() was called,
    // -1 when the stream failed or is not open.
    qint64 read(char *data, qint64 maxSize);
    // Makes a waiting read() (and every later one) return 0.
    void interrupt();
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
    std::mutex m_mutex; // d against interrupt() from another thread
    std::atomic<bool> m_interrupted{false};
};

} // namespace plat::audio
