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

// The connector a device plays through (its active port: speakers,
// headphones, an HDMI output...) as the server knows it. Unplugged comes
// from jack detection; devices without it say nothing either way.
enum class PortState {
    NoPorts,      // the device has no ports (a null sink, a network sink...)
    Unknown,      // the active port has no jack detection
    Plugged,
    Unplugged,    // e.g. an HDMI output with no screen attached
    NoActivePort, // ports, but none in use
};

struct SinkInfo {
    QString name;        // e.g. "alsa_output.pci-0000_00_1f.3.analog-stereo"
    QString description; // the friendly name the user sees
    bool muted = false;
    int volumePercent = 0; // average of the channels, 100 = normal
    int channels = 0;
    int rate = 0;
    int ownerModule = -1; // the module that made the sink (unloadModule), -1 for none
    PortState activePort = PortState::NoPorts;

    // Whether the device can play: it has no ports, or the port in use is
    // not known to be unplugged.
    bool canPlay() const
    {
        return activePort == PortState::NoPorts || activePort == PortState::Unknown
            || activePort == PortState::Plugged;
    }
};

// Whether a sound server answers at all.
bool serverReachable();

QString defaultSink();
QList<SinkInfo> sinks();
bool setDefaultSink(const QString &name);
std::optional<bool> sinkMute(const QString &name);
bool setSinkMute(const QString &name, bool mute);

// The first sink whose description contains `part` (letter case ignored
// unless cs says otherwise), in the server's order.
std::optional<SinkInfo> findSinkByDescription(const QString &part, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// Loads a null sink (module-null-sink) named sinkName with the description
// the user sees: a playback device that plays nowhere and whose monitor
// records what is played into it. The name may hold only letters, digits
// and "._-"; the description may hold anything and reaches the server as
// one quoted value. Returns the module's index, or -1 (bad name, a sink of
// that name exists already, no server, the server refused).
int loadNullSink(const QString &sinkName, const QString &description);

// Unloads a module (e.g. one that loadNullSink loaded); false when the
// server has no such module or cannot be reached.
bool unloadModule(int index);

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
    // frames) of it, and at least about 10 ms of it when maxSize allows.
    // Returns the byte count (what was copied when interrupt() or a failure
    // comes meanwhile), 0 once interrupt() was called, -1 when the stream
    // failed or is not open.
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
