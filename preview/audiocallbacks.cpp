/*
 * Makes one heap-allocated AudioOutput per sound session and returns its address as the opaque
 * session handle, which the later calls cast back and forward to until audioDestroy() deletes it.
 * The mutex guards only the list behind sessionCount(), not the playback calls.
 */
#include "preview/audiocallbacks.h"

#include "preview/audiooutput.h"

namespace AirPlay {

AudioCallbacks::~AudioCallbacks() = default;

void *AudioCallbacks::audioInit(int bits, int channels, int sampleRate)
{
    auto *output = new AudioOutput;
    output->init(bits, channels, sampleRate);
    output->start();
    QMutexLocker lock(&m_mutex);
    m_outputs.append(output);
    return output;
}

void AudioCallbacks::audioProcess(void *session, const QByteArray &pcm)
{
    static_cast<AudioOutput *>(session)->writeAudio(pcm);
}

void AudioCallbacks::audioDestroy(void *session)
{
    auto *output = static_cast<AudioOutput *>(session);
    {
        // The lock covers the list alone; stopping and deleting the output happen after it is
        // released.
        QMutexLocker lock(&m_mutex);
        m_outputs.removeAll(output);
    }
    output->stop();
    delete output;
}

void AudioCallbacks::audioFlush(void *session)
{
    static_cast<AudioOutput *>(session)->flush();
}

void AudioCallbacks::audioSetVolume(void *session, float volumeDb)
{
    static_cast<AudioOutput *>(session)->setVolume(volumeDb);
}

int AudioCallbacks::sessionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_outputs.size();
}

} // namespace AirPlay
