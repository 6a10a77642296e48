#pragma once

#include <QObject>

class RaopAudioHandler;

// Runs a sound session's calls on the session's own thread (it is moved
// there): the receiving thread invokes these slots with blocking queued
// calls, so PCM passes one frame at a time without a queue of its own, and
// the session's audio output is only touched on its thread.
class RaopCallbackHandler : public QObject {
    Q_OBJECT
public:
    explicit RaopCallbackHandler(RaopAudioHandler *target) : m_target(target) {}

public slots:
    // Stores the session handle at `session` (a void**).
    void audioInit(void *session, int bits, int channels, int samplerate);
    void audioProcess(void *session, void *buffer, int buflen);
    void audioDestroy(void *session);
    void audioFlush(void *session);
    void audioSetVolume(void *session, float volume);
    void audioSetMetadata(void *session, void *buffer, int buflen);
    void audioSetCoverart(void *session, void *buffer, int buflen);

private:
    RaopAudioHandler *m_target;
};
