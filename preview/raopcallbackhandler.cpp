/*
 * Forwards each slot to the RaopAudioHandler given at construction, turning raw buffers into byte
 * arrays on the way. Without a target every call does nothing.
 */
#include "preview/raopcallbackhandler.h"

#include "preview/raopaudiohandler.h"

namespace {

// Makes a deep copy, so the target may keep the data after the caller reuses its buffer.
QByteArray bytes(void *buffer, int length)
{
    return QByteArray(static_cast<const char *>(buffer), length);
}

} // namespace

void RaopCallbackHandler::audioInit(void *session, int bits, int channels, int samplerate)
{
    // Here `session` is the address to fill, while the other slots receive the handle itself.
    // Without a target the caller's variable stays as it was.
    if (m_target)
        *static_cast<void **>(session) = m_target->audioInit(bits, channels, samplerate);
}

void RaopCallbackHandler::audioProcess(void *session, void *buffer, int buflen)
{
    if (m_target)
        m_target->audioProcess(session, bytes(buffer, buflen));
}

void RaopCallbackHandler::audioDestroy(void *session)
{
    if (m_target)
        m_target->audioDestroy(session);
}

void RaopCallbackHandler::audioFlush(void *session)
{
    if (m_target)
        m_target->audioFlush(session);
}

void RaopCallbackHandler::audioSetVolume(void *session, float volume)
{
    if (m_target)
        m_target->audioSetVolume(session, volume);
}

void RaopCallbackHandler::audioSetMetadata(void *session, void *buffer, int buflen)
{
    if (m_target)
        m_target->audioSetMetadata(session, bytes(buffer, buflen));
}

void RaopCallbackHandler::audioSetCoverart(void *session, void *buffer, int buflen)
{
    if (m_target)
        m_target->audioSetCoverart(session, bytes(buffer, buflen));
}
