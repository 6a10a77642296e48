#include "cast/castcontroller.h"

#include "connect/desktop_heartbeat.h"
#include "connect/mirrorstatemanager.h"
#include "core/logger.h"
#include "engine/desktop_rtsp.h"
#include "platform/clock.h"

CastController::CastController(QObject *parent) : QObject(parent)
{
    connect(&m_stopWait, &QTimer::timeout, this, &CastController::checkReceiverStop);
    m_restart.setSingleShot(true);
    // The spacing is a lower bound that tests and users count on.
    m_restart.setTimerType(Qt::PreciseTimer);
    connect(&m_restart, &QTimer::timeout, this, &CastController::restartTimeout);
}

CastController::~CastController()
{
    shutdown();
}

void CastController::shutdown()
{
    // The session first (stop() drops what was pending), then the
    // heartbeat, as when the user stops the cast and then leaves.
    stop();
    stopHeartbeat();
    m_mirrorState.reset();
}

bool CastController::start(const QString &ip, plat::WindowHandle window, bool noCursorChannel)
{
    if (m_session)
        return false;
    cancelPending();
    LOG_DEBUG() << "CastController::start" << ip;
    // The channel of the cast before goes; the new one connects by itself.
    m_mirrorState.reset();
    m_mirrorState = std::make_unique<MirrorStateManager>(ip);

    m_session = std::make_unique<desktop_rtsp>(ip.toLatin1().constData(), window, noCursorChannel);
    if (m_remoteInput)
        m_session->setRemoteInputFactory(m_remoteInput);
    m_session->setReconnecting(false);
    const quint64 serial = ++m_sessionSerial;
    connect(m_session.get(), &desktop_rtsp::notifyStatus, this, [this, serial](int code) {
        // Queued from the session's thread: a stopped or replaced session
        // may still have one on its way.
        if (!m_session || serial != m_sessionSerial) {
            LOG_DEBUG() << "CastController::sessionStatus"
                        << " status:" << code << "of an ended session, ignored";
            return;
        }
        emit sessionStatus(code);
    });
    m_session->startRTSP();
    if (m_heartbeat)
        m_heartbeat->setStatus(true);
    return true;
}

void CastController::stop()
{
    cancelPending();
    if (m_session) {
        LOG_DEBUG() << "CastController::stop";
        // Taken out first: nothing looks at a session that is being stopped.
        const std::unique_ptr<desktop_rtsp> session = std::move(m_session);
        disconnect(session.get(), nullptr, this, nullptr);
        session->stopRTSP();
    }
    if (m_heartbeat)
        m_heartbeat->setStatus(false);
}

void CastController::cancelPending()
{
    m_stopWait.stop();
    m_restart.stop();
}

bool CastController::isPaused() const
{
    return m_session && m_session->isPaused();
}

void CastController::pause()
{
    if (m_session)
        m_session->pauseMirror();
}

void CastController::resume()
{
    if (m_session)
        m_session->resumeMirror();
}

bool CastController::receiverEndedLastCast() const
{
    return m_mirrorState && !m_mirrorState->mirroring;
}

void CastController::startHeartbeat(const QString &ip)
{
    stopHeartbeat();
    m_heartbeat = std::make_unique<desktop_heartbeat>(ip);
    const quint64 serial = ++m_heartbeatSerial;
    connect(m_heartbeat.get(), &desktop_heartbeat::signalCmdFromAirplay, this, [this, serial](int status) {
        // Queued from the heartbeat's thread: one stopped since may still
        // have a request on its way, for a connection that is gone.
        if (m_heartbeat && serial == m_heartbeatSerial)
            emit receiverCommand(status);
    });
    m_heartbeat->setStatus(isCasting());
    m_heartbeat->start();
}

void CastController::stopHeartbeat()
{
    if (!m_heartbeat)
        return;
    // No command of it reaches the owner after this.
    disconnect(m_heartbeat.get(), nullptr, this, nullptr);
    m_heartbeat.reset();
}

// The receiver ends a cast by sending "STOP_MIRROR" on the mirror-state
// channel and then dropping the connection; a network failure drops it
// without the word. The flag is read at once and then every poll interval
// until the wait is over.
void CastController::waitForReceiverStop()
{
    m_stopWaitStart = plat::tickCountMs();
    m_stopWait.start(m_timing.receiverStopPollMs);
    checkReceiverStop();
}

void CastController::checkReceiverStop()
{
    if (receiverEndedLastCast()) {
        m_stopWait.stop();
        emit castEndedByReceiver();
        return;
    }
    if (plat::tickCountMs() - m_stopWaitStart < quint32(m_timing.receiverStopWaitMs))
        return;
    m_stopWait.stop();
    emit castLost();
}

void CastController::restartWhenDue()
{
    if (m_restart.isActive())
        return;
    m_spacedRestart = true;
    restartTimeout();
}

void CastController::restartAfter(int delayMs)
{
    m_spacedRestart = false;
    m_restart.start(delayMs);
}

void CastController::restartTimeout()
{
    if (m_spacedRestart && m_restarted) {
        const quint32 elapsed = plat::tickCountMs() - m_lastRestart;
        if (elapsed <= quint32(m_timing.restartSpacingMs)) {
            m_restart.start(int(quint32(m_timing.restartSpacingMs) + 1 - elapsed));
            return;
        }
    }
    emit restartDue();
    // Taken once the retry has started, so the next one counts from there.
    if (m_spacedRestart) {
        m_lastRestart = plat::tickCountMs();
        m_restarted = true;
    }
}
