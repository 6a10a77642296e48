#pragma once

#include "preview/raopaudiohandler.h"

#include <QList>
#include <QMutex>

namespace AirPlay {

class AudioOutput;

// The sound handler of the preview: one AudioOutput per sound session,
// created, fed and ended on that session's thread.
class AudioCallbacks : public RaopAudioHandler {
    Q_OBJECT
public:
    using RaopAudioHandler::RaopAudioHandler;
    ~AudioCallbacks() override;

    void *audioInit(int bits, int channels, int sampleRate) override;
    void audioProcess(void *session, const QByteArray &pcm) override;
    void audioDestroy(void *session) override;
    void audioFlush(void *session) override;
    void audioSetVolume(void *session, float volumeDb) override;

    int sessionCount() const;

private:
    mutable QMutex m_mutex; // sessions of successive connections may overlap
    QList<AudioOutput *> m_outputs;
};

} // namespace AirPlay
