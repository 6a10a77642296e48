#pragma once

#include "core/desktop_thread.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>

class AudioRecorder;
class desktop_audio;

// The sound sender's worker: takes the recorder's chunks off a queue,
// resamples and encodes them to AAC-ELD and hands every access unit to the
// sender, which sends it from this worker's thread.
class desktop_audio_encoder : public desktop_thread {
    Q_OBJECT
public:
    // The queue holds at most this many bytes (about 2.5 s of 48 kHz
    // stereo); when the worker falls behind the oldest sound goes.
    static constexpr int MaxQueueBytes = 1048576;

    desktop_audio_encoder(desktop_audio *owner, const AudioRecorder *recorder, int idleMs = 20);
    ~desktop_audio_encoder() override;

    // The recorder's callback (the capture thread).
    void append(const char *data, int bytes);
    // While paused, chunks are taken off the queue and dropped.
    void setPaused(bool paused) { m_paused = paused; }
    int queuedBytes();

    void run() override;

private:
    desktop_audio *m_owner;
    const AudioRecorder *m_recorder;
    int m_idleMs;
    QMutex m_mutex;
    QByteArray m_queue;
    std::atomic<bool> m_paused{false};
};
