#pragma once

#include <QAudio>
#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

class QAudioOutput;

namespace AirPlay {

// The PC's playback of one sound session of the mirror receiver: a
// sequential QIODevice that a QAudioOutput pulls 16-bit PCM from. Decoded
// sound is appended to a buffer; the output stays suspended until 32768
// bytes (about 186 ms at 44100 Hz stereo) have gathered, is suspended again
// when it runs dry with less than a third of that left, and drops
// everything once more than 98304 bytes (about 557 ms) pile up, so the
// delay behind the receiver stays bounded. Lives on the session's thread.
class AudioOutput : public QIODevice {
    Q_OBJECT
public:
    static constexpr int BufferLimit = 32768;

    explicit AudioOutput(QObject *parent = nullptr);
    ~AudioOutput() override;

    void init(int bits, int channels, int sampleRate);
    void createOutput();
    void start();
    void writeAudio(const QByteArray &pcm);
    void flush();
    void stop();
    void setVolume(float dB) { m_volumeDb = dB; }

    bool isInitialized() const { return m_initialized; }
    int buffered() const { return m_buffer.size(); }
    // The output's state (StoppedState without an output).
    QAudio::State state() const;

    // The playback device by name, for every session from now on (tests and
    // a program that must keep the preview's sound apart); empty: the
    // system's default device.
    static void setPreferredDevice(const QString &name);
    static QString preferredDevice();
    // writeAudio() calls of the whole process.
    static int writeCount();

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

public slots:
    void notified();
    void stateChanged(QAudio::State state);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    void startSuspended();
    static QAudioDeviceInfo chooseDevice();

    bool m_initialized = false;
    QByteArray m_buffer;
    QAudioFormat m_format;
    QAudioDeviceInfo m_device;
    QAudioOutput *m_output = nullptr;
    float m_volumeDb = 0.0f;
};

} // namespace AirPlay
