#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class QProcess;

namespace testenv {

// A PulseAudio server of a test's own with a null sink "speakers"
// (description "Speakers") as the default, for tests that play sound, mute
// sinks or change the default sink and so must not meet other tests' sound.
// start() points this process's sound clients at it (PULSE_SERVER); the
// server is stopped by its process id.
class PrivatePulse {
public:
    PrivatePulse();
    ~PrivatePulse();
    PrivatePulse(const PrivatePulse &) = delete;
    PrivatePulse &operator=(const PrivatePulse &) = delete;

    // False with the reason (pulseaudio missing or not starting).
    bool start(QString *whyNot);
    void stop();
    QString server() const; // "unix:<path>"

    // Runs pactl against this server; its standard output goes to *out.
    bool pactl(const QStringList &args, QByteArray *out = nullptr) const;
    // Loads a null sink; returns the module index, or -1.
    int addNullSink(const QString &name, const QString &description, int channels = 2, int rate = 44100) const;

    // Writes a 16-bit stereo WAV file with a sine tone (amplitude 0..1 of full scale).
    static bool writeToneWav(const QString &path, double frequency, double seconds, double amplitude = 0.5,
                             int rate = 44100);
    // Starts paplay on a file into a sink in the background; the process
    // (owned by the caller) or null.
    std::unique_ptr<QProcess> play(const QString &wavPath, const QString &sink) const;

    // Plays silence on a sink with a short latency until the server stops.
    // An idle null sink renders in blocks of up to 2 s, so a recording of
    // its monitor would first wait that long; this keeps it running.
    bool keepAwake(const QString &sink);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    std::vector<std::unique_ptr<QProcess>> m_keepers;
};

} // namespace testenv
