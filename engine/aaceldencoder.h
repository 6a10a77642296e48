#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

struct AACENCODER;
struct SwrContext;

// Turns captured sound into the receiver's sound format: interleaved float
// samples are resampled to 44100 Hz stereo 16-bit (libswresample), cut into
// frames of 480 samples per channel, scaled by the volume setting and
// encoded as raw AAC-ELD access units (fdk-aac: 192000 bit/s, no SBR). The
// stream's AudioSpecificConfig is f8e85000; the receiver knows it, so it is
// never sent. Used on one thread.
class AacEldEncoder {
public:
    static constexpr int SampleRate = 44100;
    static constexpr int Channels = 2;
    static constexpr int FrameSamples = 480;                        // per channel
    static constexpr int FrameBytes = FrameSamples * Channels * 2; // 1920
    static constexpr int BitRate = 192000;

    AacEldEncoder();
    ~AacEldEncoder();
    AacEldEncoder(const AacEldEncoder &) = delete;
    AacEldEncoder &operator=(const AacEldEncoder &) = delete;

    // Opens the encoder; false (logged) when fdk-aac refuses the settings.
    bool open();
    // The AudioSpecificConfig the encoder announces (empty before open).
    QByteArray audioSpecificConfig() const { return m_config; }

    using VolumeReader = std::function<int()>;
    using FrameSink = std::function<void(const uchar *accessUnit, int length)>;
    // One chunk of interleaved 32-bit float samples with `channels` (1 or 2)
    // per frame at `rate`. The first chunk's rate and channel count stay in
    // force for the encoder's life; later chunks that differ are dropped.
    // For every whole 480-sample frame now available: volume() is asked for
    // the volume (0-100), the frame is scaled and encoded, and each access
    // unit that comes out goes to sink.
    void encodeChunk(const float *samples, int frames, int rate, int channels, const VolumeReader &volume,
                     const FrameSink &sink);

    // The gain of a volume setting: level = v x 30 / 100 - 30 dB (single
    // precision), -144 dB at -30 or below; gain = 10^(level x 0.05).
    static float volumeGain(int volume);
    // A sample times the gain, truncated towards zero; a product beyond the
    // 16-bit range saturates (a volume above 100 must not wrap around).
    static qint16 scaleSample(qint16 sample, float gain);
    // Multiplies samples by 10^(dB x 0.05), the same way.
    static void applyGainDb(qint16 *samples, int count, float dB);

    // The number of frames after which the encoder's output for digital
    // silence repeats: the constant bit rate gives each frame a fractional
    // number of bytes, whose remainder comes round after this many frames.
    static constexpr int silenceCycle()
    {
        return int(qint64(SampleRate) * 8 / gcd(qint64(BitRate) * FrameSamples, qint64(SampleRate) * 8));
    }
    // Whether silent frames are answered from the recorded cycle (on by
    // default; off, every frame goes through fdk-aac, as a reference).
    void setRepeatSilence(bool on) { m_repeatSilence = on; }
    // Silent frames answered from the cycle so far.
    qint64 silentFramesRepeated() const { return m_silenceRepeated; }

private:
    static constexpr qint64 gcd(qint64 a, qint64 b) { return b == 0 ? a : gcd(b, a % b); }

    bool createResampler(int rate, int channels);
    void encodeFrame(const qint16 *frame, const FrameSink &sink);
    // One frame through fdk-aac into m_output; the access unit's length (0
    // when none came out).
    int runEncoder(const qint16 *frame);
    // Notes one silent frame encoded for real: records and checks the cycle.
    void noteSilentUnit(const QByteArray &unit);
    // Takes fdk-aac through the silent frames answered from the cycle
    // (modulo the cycle), so it stands where encoding every frame would
    // have left it, and forgets the cycle.
    void leaveSilence();

    AACENCODER *m_encoder = nullptr;
    SwrContext *m_resampler = nullptr;
    QByteArray m_config;
    int m_rate = 0;
    int m_channels = 0;
    std::vector<qint16> m_fifo; // resampled stereo samples not yet encoded
    std::vector<qint16> m_resampled;
    std::vector<qint16> m_frame;
    std::vector<uchar> m_output;
    // Silence: fdk-aac's output settles into the cycle within a few frames
    // of silence, and its state comes round with it. After SilenceSettle
    // silent frames one cycle of access units is recorded and checked
    // against the next; then further silent frames are answered from it.
    bool m_repeatSilence = true;
    int m_silentRun = 0;              // silent frames encoded for real in a row
    std::vector<QByteArray> m_cycle;  // the recorded cycle
    bool m_cycleReady = false;
    qint64 m_silenceRepeated = 0;     // answered from the cycle, in all
    qint64 m_silenceOwed = 0;         // answered since fdk-aac last ran
};
