#pragma once

#include "platform/audio.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// Captures what the computer plays, for the sound sender. For the capture it
// makes the virtual audio cable the default playback device (while
// "virtual_audio_enable" is "1") and records the default device's monitor,
// at most two channels. While "sound_enable" is "1" the device the user
// listens to is muted, but only when it is not the device being recorded:
// on this sound server a muted device's monitor is silent, so with no cable
// in use the user keeps hearing the sound. Everything is undone when the
// capture ends; a mute of ours is also recorded in the settings, so that
// the next capture (or the program's start) lifts it after a crash.
class AudioRecorder {
public:
    // Interleaved float samples; `channels` is 1 or 2.
    using Callback = std::function<void(const char *data, int bytes, int rate, int channels)>;

    AudioRecorder();
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder &) = delete;
    AudioRecorder &operator=(const AudioRecorder &) = delete;

    void setCallback(Callback callback) { m_callback = std::move(callback); }

    // Prepares the devices, captures until requestStop() or a failure, and
    // restores the devices. Runs on the caller's thread.
    void record();
    // Ends record() at its next step; any thread, also before record().
    void requestStop();

    // The last chunk handed to the callback: its size, rate and channels.
    int lastByteCount() const { return m_lastBytes; }
    int lastSampleRate() const { return m_lastRate; }
    int lastChannels() const { return m_lastChannels; }

    // The first sink whose description (lower-cased) contains "virtual audio
    // cable" or "screenshare"; empty when there is none.
    static QString virtualCableSink(const QList<plat::audio::SinkInfo> &sinks);
    static bool hasVirtualAudioCable();
    // Unmutes the device a capture of ours muted and did not live to unmute.
    static void undoLeftoverMute();

private:
    void switchToVirtualCable();
    void setUserMute(bool mute);
    void captureLoop();

    Callback m_callback;
    plat::audio::LoopbackCapture m_capture;
    std::atomic<int> m_stop{0};
    QString m_userSink;     // the default device when the capture started
    QString m_capturedSink; // the device recorded
    std::optional<bool> m_userMuted; // its mute state at the start
    int m_lastSoundEnable = -1;
    std::atomic<int> m_lastBytes{0};
    std::atomic<int> m_lastRate{0};
    std::atomic<int> m_lastChannels{0};
    std::vector<char> m_buffer;
    std::vector<char> m_scratch; // the first two channels of a wider device
};
