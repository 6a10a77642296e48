/*
 * Runs one capture from start to finish on the caller's thread: record() notes the user's device
 * and its mute state, switches to the cable, lets captureLoop deliver chunks to the callback, and
 * then puts back what it changed. The sound setting is read again for each chunk, so muting
 * follows it during the capture. A mute is kept in the settings file for as long as it lasts,
 * which is what undoLeftoverMute works from.
 */
#include "engine/audiorecorder.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "engine/castingsettings.h"

#include <QSettings>

#include <cstring>

namespace {

constexpr int BufferSize = 65536;

// The settings key that names a device muted by a capture of ours.
QString mutedKey()
{
    return QStringLiteral("muted_by_us");
}

// The local QSettings writes its changes out when it is destroyed, so the key is stored before the
// caller goes on to touch the device.
void rememberMuted(const QString &sink)
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    if (sink.isEmpty())
        settings.remove(mutedKey());
    else
        settings.setValue(mutedKey(), sink);
}

} // namespace

AudioRecorder::AudioRecorder() : m_buffer(BufferSize), m_scratch(BufferSize) {}

AudioRecorder::~AudioRecorder() = default;

// The flag ends the loop between reads and also holds if record() has not begun; interrupt() is
// for a read in progress. Nothing resets the flag, so this object captures no more afterwards.
void AudioRecorder::requestStop()
{
    m_stop = 1;
    m_capture.interrupt();
}

QString AudioRecorder::virtualCableSink(const QList<plat::audio::SinkInfo> &sinks)
{
    for (const plat::audio::SinkInfo &sink : sinks) {
        const QString name = sink.description.toLower();
        if (name.contains(QLatin1String("virtual audio cable")) || name.contains(QLatin1String("screenshare")))
            return sink.name;
    }
    return QString();
}

// Unlike virtualCableSink, this does not accept a "screenshare" device.
bool AudioRecorder::hasVirtualAudioCable()
{
    for (const plat::audio::SinkInfo &sink : plat::audio::sinks()) {
        if (sink.description.toLower().contains(QLatin1String("virtual audio cable"))) {
            LOG_DEBUG() << "Find Vexora Audio " << sink.description;
            return true;
        }
    }
    return false;
}

void AudioRecorder::undoLeftoverMute()
{
    const QString sink = QSettings(settingsIniPath(), QSettings::IniFormat).value(mutedKey()).toString();
    if (sink.isEmpty())
        return;
    LOG_INFO() << "AudioRecorder::undoLeftoverMute" << sink;
    plat::audio::setSinkMute(sink, false);
    rememberMuted(QString());
}

void AudioRecorder::switchToVirtualCable()
{
    if (readVirtualAudioEnable() == 0)
        return;
    const QString cable = virtualCableSink(plat::audio::sinks());
    // Without a cable the default stays, and record() captures the user's own device.
    if (cable.isEmpty())
        return;
    LOG_DEBUG() << "set Audio output device name is " << cable;
    plat::audio::setDefaultSink(cable);
}

void AudioRecorder::setUserMute(bool mute)
{
    // Muting the recorded device would silence the recording itself.
    if (m_userSink.isEmpty() || m_userSink == m_capturedSink)
        return;
    // A device already in the wanted state is left alone, so a mute the user made is not noted as
    // ours.
    const std::optional<bool> now = plat::audio::sinkMute(m_userSink);
    if (!now || *now == mute)
        return;
    // Record the mute before making it, so a crash in between still lifts it.
    if (mute)
        rememberMuted(m_userSink);
    plat::audio::setSinkMute(m_userSink, mute);
    // Cleared only after the unmute: a crash in between leaves the key, and the next start merely
    // unmutes once more.
    if (!mute)
        rememberMuted(QString());
}

void AudioRecorder::record()
{
    // Comes first, or a mute left by a crash would be taken for the user's own state and restored
    // at the end.
    undoLeftoverMute();
    m_userSink = plat::audio::defaultSink();
    switchToVirtualCable();
    // Asked again rather than assumed: if the switch did not happen, both names are equal and
    // setUserMute leaves the device alone.
    m_capturedSink = plat::audio::defaultSink();
    m_userMuted = plat::audio::sinkMute(m_userSink);
    if (m_userMuted && !*m_userMuted)
        setUserMute(true);

    if (!m_userSink.isEmpty() && !m_stop)
        captureLoop();

    // Restoration: the user's mute state, then the default device.
    const std::optional<bool> now = plat::audio::sinkMute(m_userSink);
    if (now && m_userMuted && *now != *m_userMuted)
        plat::audio::setSinkMute(m_userSink, *m_userMuted);
    rememberMuted(QString());
    if (!m_userSink.isEmpty() && m_capturedSink != m_userSink)
        plat::audio::setDefaultSink(m_userSink);
}

void AudioRecorder::captureLoop()
{
    plat::audio::SampleSpec spec;
    if (!m_capture.open(m_capturedSink, &spec)) {
        LOG_INFO() << "AudioRecorder::record" << "no capture of" << m_capturedSink;
        return;
    }
    LOG_DEBUG() << qPrintable(QString::asprintf(
        "AudioRecorder::nChannels %d, nSamplesPerSec %d , wBitsPerSample %d, nAvgBytesPerSec %d\n", spec.channels,
        spec.rate, 32, spec.rate * spec.bytesPerFrame()));
    const int frameBytes = spec.bytesPerFrame();
    while (!m_stop) {
        const qint64 got = m_capture.read(m_buffer.data(), BufferSize);
        if (got <= 0)
            break;
        const char *data = m_buffer.data();
        int bytes = int(got);
        int channels = spec.channels;
        if (channels > 2) {
            // The first two channels of every frame.
            const int frames = qMin(bytes / frameBytes, BufferSize / 8);
            for (int i = 0; i < frames; ++i)
                std::memcpy(m_scratch.data() + size_t(i) * 8, m_buffer.data() + size_t(i) * size_t(frameBytes), 8);
            data = m_scratch.data();
            bytes = frames * 8;
            channels = 2;
        }

        // With 1 the user's device is muted and chunks are delivered; with 0 it is unmuted and
        // chunks are read but dropped; other values unmute and deliver.
        const int soundEnable = readSoundEnable();
        if (soundEnable != m_lastSoundEnable) {
            m_lastSoundEnable = soundEnable;
            setUserMute(soundEnable == 1);
            LOG_DEBUG() << "SetMute false";
        }
        if (soundEnable != 0 && bytes > 0) {
            m_lastBytes = bytes;
            m_lastRate = spec.rate;
            m_lastChannels = channels;
            if (m_callback)
                m_callback(data, bytes, spec.rate, channels);
        }
    }
    m_capture.close();
}
