#pragma once

#include "engine/iremoteinput.h"
#include "platform/window.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class MirrorStateManager;
class desktop_heartbeat;
class desktop_rtsp;

// One cast to one receiver, for whoever drives it (the main window, the
// local control API): the casting session, the mirror-state channel that
// tells a cast the receiver ended from one whose connection broke, and the
// heartbeat that tells the receiver whether this client casts. What to do
// when a cast fails is the owner's policy; this object gives it the pieces:
//
//  - sessionStatus: the reports of the session that runs now. A report still
//    on its way from a session that was stopped or replaced is dropped.
//  - waitForReceiverStop: after a lost connection, watches the mirror-state
//    channel for up to a second for the receiver's "STOP_MIRROR" (it may
//    still be on its way when the session reports the loss), then says
//    which it was: castEndedByReceiver or castLost.
//  - restartWhenDue / restartAfter: restartDue once a retry may start, no
//    sooner than a second after the previous one, or after a given delay.
//
// start(), stop() and cancelPending() settle the wait and the retry in one
// place: whatever was pending for the cast before is dropped, so a stop or a
// disconnect is never undone by a retry that was still waiting. Waits are
// timers on this object's thread, never a nested event loop: whatever
// arrives meanwhile runs as usual. Everything runs on the thread that made
// the object (the GUI thread); the session, the channel and the heartbeat
// run threads of their own, which end before their objects go.
class CastController : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int receiverStopWaitMs = 1000; // how long a lost connection waits for "STOP_MIRROR"
        int receiverStopPollMs = 20;   // how often the flag is read meanwhile
        int restartSpacingMs = 1000;   // least time between two retries by restartWhenDue
    };

    explicit CastController(QObject *parent = nullptr);
    ~CastController() override;

    void setTiming(const Timing &timing) { m_timing = timing; }
    const Timing &timing() const { return m_timing; }
    // Where a whole-desktop cast gets its remote-input receiver (see
    // engine/iremoteinput.h); without a factory it has none.
    void setRemoteInputFactory(RemoteInputFactory factory) { m_remoteInput = std::move(factory); }

    // ---- The cast ----

    // Starts a cast of window (the desktop window for the screen) to ip:
    // drops what was pending, replaces the mirror-state channel, starts the
    // session and makes the heartbeat report a cast. noCursorChannel: the
    // cursor is drawn into the picture instead of sent on its own. False
    // (and nothing changes) when a cast runs already.
    bool start(const QString &ip, plat::WindowHandle window, bool noCursorChannel);
    // Ends the cast, if one runs (TEARDOWN, and the session's thread ends
    // before this returns), drops what was pending and makes the heartbeat
    // report no cast. The mirror-state channel stays for the wait.
    void stop();
    // Drops a pending wait and a pending retry; a running cast goes on.
    void cancelPending();
    // Ends everything: the cast, the heartbeat, the mirror-state channel and
    // what was pending. For the owner's end: no thread of this object's
    // outlives it.
    void shutdown();

    bool isCasting() const { return m_session != nullptr; }
    desktop_rtsp *session() const { return m_session.get(); }
    bool isPaused() const;
    void pause();
    void resume();

    // The mirror-state channel of the last cast (null before the first).
    MirrorStateManager *mirrorState() const { return m_mirrorState.get(); }
    // The receiver sent "STOP_MIRROR" on the last cast's channel.
    bool receiverEndedLastCast() const;

    // ---- The heartbeat ----

    // Starts the heartbeat to ip (one at a time: an earlier one stops
    // first). Its status follows the cast from here on.
    void startHeartbeat(const QString &ip);
    void stopHeartbeat();
    desktop_heartbeat *heartbeat() const { return m_heartbeat.get(); }

    // ---- After a failure ----

    void waitForReceiverStop();
    bool isWaitingForReceiverStop() const { return m_stopWait.isActive(); }
    // restartDue as soon as more than the spacing has passed since the
    // previous retry of this kind; a retry already waiting does the work.
    void restartWhenDue();
    // restartDue after delayMs, replacing a retry that waits.
    void restartAfter(int delayMs);
    bool isRestartPending() const { return m_restart.isActive(); }
    // Whether anything waits to restart a cast: the wait for the receiver's
    // stop or a retry.
    bool isPending() const { return isWaitingForReceiverStop() || isRestartPending(); }

signals:
    // A report of the running session (see desktop_rtsp::MirrorSessionStatus).
    void sessionStatus(int code);
    // The outcome of waitForReceiverStop.
    void castEndedByReceiver();
    void castLost();
    // A retry asked for by restartWhenDue or restartAfter may start now.
    void restartDue();
    // The heartbeat's receiver commands: STATUS_RECEIVER_START or
    // STATUS_RECEIVER_STOP (connect/windowstatus.h).
    void receiverCommand(int status);

private:
    void checkReceiverStop();
    void restartTimeout();

    Timing m_timing;
    RemoteInputFactory m_remoteInput;
    std::unique_ptr<MirrorStateManager> m_mirrorState;
    std::unique_ptr<desktop_rtsp> m_session;
    quint64 m_sessionSerial = 0; // counts the sessions started
    std::unique_ptr<desktop_heartbeat> m_heartbeat;
    quint64 m_heartbeatSerial = 0; // counts the heartbeats started

    QTimer m_stopWait; // polls the mirror-state flag
    quint32 m_stopWaitStart = 0;
    QTimer m_restart;             // the retry that waits
    bool m_spacedRestart = false; // the waiting retry came from restartWhenDue
    quint32 m_lastRestart = 0;
    bool m_restarted = false; // a spaced retry happened before
};
