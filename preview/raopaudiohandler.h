#pragma once

#include <QByteArray>
#include <QObject>

// What the sound sessions of the mirror receiver call on the Qt side, one
// session at a time per thread. The first three are required; the others
// do nothing unless overridden.
class RaopAudioHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A session starts; returns its handle.
    virtual void *audioInit(int bits, int channels, int sampleRate) = 0;
    // Decoded 16-bit PCM of the session, in sequence order.
    virtual void audioProcess(void *session, const QByteArray &pcm) = 0;
    // The session ends; its handle is gone afterwards.
    virtual void audioDestroy(void *session) = 0;
    virtual void audioFlush(void *session) {}
    virtual void audioSetVolume(void *session, float volumeDb) {}
    virtual void audioSetMetadata(void *session, const QByteArray &metadata) {}
    virtual void audioSetCoverart(void *session, const QByteArray &coverart) {}
};
