/*
 * Turns a mirrored device's sound datagrams into PCM and passes it on for playback, with one
 * Session per sound stream. audioInit builds the Session and returns it as an opaque pointer,
 * which comes back in audioProcess and audioFlush and is invalid after audioDestroy. Buffer work
 * runs on the calling thread, handler work on the session's own; every hand-over blocks until the
 * handler is done, so a call from the session's thread would deadlock.
 */
#include "preview/airplaysoundbridge.h"

#include "airplay/mirrorreceiver.h"
#include "airplay/rtp_sound_buffer.h"
#include "core/logger.h"
#include "preview/audiocallbacks.h"
#include "preview/raopcallbackhandler.h"

#include <QThread>

#include <mutex>

std::atomic<bool> gPreviewAudioEnabled{true};

namespace {

// Held across lookup and creation in attach, so two threads attaching at once get the same bridge.
std::mutex sharedMutex;
// Weak, so that the previews alone decide how long the bridge lives.
std::weak_ptr<AirPlaySoundBridge> sharedBridge;

} // namespace

struct AirPlaySoundBridge::Session {
    QThread thread;
    std::unique_ptr<RaopCallbackHandler> handler;
    void *handle = nullptr; // the session's AirPlay::AudioOutput
    rtp_sound_buffer_t *buffer = nullptr;
};

AirPlaySoundBridge::AirPlaySoundBridge(std::shared_ptr<MirrorReceiver> receiver)
    : m_receiver(std::move(receiver)), m_callbacks(std::make_unique<AirPlay::AudioCallbacks>())
{
}

AirPlaySoundBridge::~AirPlaySoundBridge()
{
    // Ends the sessions still running (through audioDestroy) before the
    // callbacks go.
    if (m_receiver)
        m_receiver->setSoundSink(nullptr);
}

std::shared_ptr<AirPlaySoundBridge> AirPlaySoundBridge::attach(const std::shared_ptr<MirrorReceiver> &receiver)
{
    std::lock_guard<std::mutex> lock(sharedMutex);
    // Null before the first use and again once the last holder has gone. While a bridge lives, it
    // is returned as it is and `receiver` goes unused.
    std::shared_ptr<AirPlaySoundBridge> bridge = sharedBridge.lock();
    if (!bridge) {
        // The constructor is private, out of reach of std::make_shared.
        bridge.reset(new AirPlaySoundBridge(receiver));
        receiver->setSoundSink(bridge.get());
        sharedBridge = bridge;
    }
    return bridge;
}

void *AirPlaySoundBridge::audioInit(const raop_audio_format &format)
{
    LOG_DEBUG() << qPrintable(QStringLiteral(" audio_init %1 %2 %3")
                                  .arg(format.bits)
                                  .arg(format.channels)
                                  .arg(format.sample_rate));
    auto *session = new Session;
    session->buffer = rtp_sound_buffer_init(format.codec);
    if (!session->buffer) {
        // No decoder: datagrams are still put in order, as silence.
        LOG_ERROR() << "AirPlaySoundBridge::audioInit" << "no sound decoder for codec" << format.codec;
        session->buffer = rtp_sound_buffer_init_with(nullptr);
    }
    session->handler = std::make_unique<RaopCallbackHandler>(m_callbacks.get());
    session->thread.start(QThread::InheritPriority);
    // The queued calls run on the thread the handler belongs to. Left on this one, the blocking
    // call below would wait for itself.
    session->handler->moveToThread(&session->thread);
    void **handle = &session->handle;
    RaopCallbackHandler *handler = session->handler.get();
    QMetaObject::invokeMethod(
        handler, [=] { handler->audioInit(handle, format.bits, format.channels, format.sample_rate); },
        Qt::BlockingQueuedConnection);
    return session;
}

void AirPlaySoundBridge::audioProcess(void *session, const uint8_t *datagram, size_t size)
{
    auto *s = static_cast<Session *>(session);
    if (!s) {
        LOG_ERROR() << "audio_process audio_session is NULL,error!";
        return;
    }
    if (rtp_sound_buffer_queue(s->buffer, datagram, size) != RTP_SOUND_QUEUED)
        return;
    size_t length = 0;
    // One datagram may release several frames or none, so read until the buffer has no more.
    while (const uint8_t *pcm = rtp_sound_buffer_dequeue(s->buffer, &length)) {
        // Skips the frame but keeps draining, so no old sound is left to play when the switch
        // comes back on.
        if (!gPreviewAudioEnabled)
            continue;
        RaopCallbackHandler *handler = s->handler.get();
        void *handle = s->handle;
        void *bytes = const_cast<uint8_t *>(pcm);
        const int count = int(length);
        // The frame is passed without a copy; blocking keeps the next dequeue from starting while
        // the handler still reads it.
        QMetaObject::invokeMethod(
            handler, [=] { handler->audioProcess(handle, bytes, count); }, Qt::BlockingQueuedConnection);
    }
}

void AirPlaySoundBridge::audioDestroy(void *session)
{
    LOG_DEBUG() << qPrintable(QStringLiteral(" audio_destroy %1").arg(quintptr(session), 0, 16));
    auto *s = static_cast<Session *>(session);
    if (!s) {
        LOG_ERROR() << "audio_destroy audio_session is NULL,error!";
        return;
    }
    RaopCallbackHandler *handler = s->handler.get();
    void *handle = s->handle;
    QMetaObject::invokeMethod(handler, [=] { handler->audioDestroy(handle); }, Qt::BlockingQueuedConnection);
    // The loop may stop only after the handler's audioDestroy has run on it. Waiting then makes it
    // legal to delete the handler from here and to destroy the QThread, which must not be running.
    s->thread.quit();
    s->thread.wait();
    s->handler.reset();
    rtp_sound_buffer_destroy(s->buffer);
    delete s;
}

void AirPlaySoundBridge::audioFlush(void *session, int nextSequence)
{
    // The reorder buffer starts over; what the output holds plays on.
    LOG_DEBUG() << "audio_flush";
    if (auto *s = static_cast<Session *>(session))
        rtp_sound_buffer_flush(s->buffer, nextSequence);
}

void AirPlaySoundBridge::audioSetVolume(void *, float)
{
    // The sender's volume never changes the PC's loudness.
    LOG_DEBUG() << "audio_set_volume";
}

// Only logged; nothing of the data is kept after the call.
void AirPlaySoundBridge::audioSetMetadata(void *, const void *, size_t)
{
    LOG_DEBUG() << "audio_set_metadata";
}

void AirPlaySoundBridge::audioSetCoverart(void *, const void *, size_t)
{
    LOG_DEBUG() << "audio_set_coverart";
}
