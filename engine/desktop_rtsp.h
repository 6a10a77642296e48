#pragma once

#include "engine/desktop_audio.h"
#include "engine/desktop_mouse.h"
#include "engine/castingrequest.h"
#include "engine/desktop_namager.h"
#include "engine/iremoteinput.h"
#include "engine/ownthread.h"
#include "engine/rtspplist.h"
#include "core/stoptoken.h"
#include "platform/window.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class HardInfoManager;
class QTcpSocket;

// The session's waits and those of its streams; tests shorten them.
struct SessionTiming {
    int connectTimeoutMs = 3000;
    int setupReplyWaitMs = 2000;  // in all, for a whole SETUP reply
    int heartbeatIntervalMs = 1000;
    int heartbeatReplyWaitMs = 1000;
    int setParameterReplyWaitMs = 1000;
    int teardownWriteWaitMs = 100;  // for TEARDOWN to leave once the session stops
    int loopSleepMs = 20;
    MirrorTiming mirror;
    AudioTiming audio;
    CursorTiming cursor;
};

// One casting session with one receiver. On a private thread it keeps the
// display awake, opens the RTSP-style control connection, negotiates the
// video and the sound stream with two SETUP requests (binary property-list
// bodies), starts the mirroring loop, the sound sender, the cursor sender
// and, when the whole desktop is shared, the remote-input receiver (made by
// the factory the owner handed over, see iremoteinput.h), and then
// watches everything every 20 ms: an OPTIONS heartbeat every second (its
// reply may bring a new size and frame rate), SET_PARAMETER when the
// "AspectRatio" setting changes, and the end of the session. A normal stop
// ends with TEARDOWN; trouble ends without it, so the main window can start
// a new session at once. One object per cast.
class desktop_rtsp : public QObject {
    Q_OBJECT
public:
    // The session status reported through notifyStatus.
    enum MirrorSessionStatus : int {
        StatusFirstFrame = 0,             // the mirroring loop has sent its first frame
        StatusNoControlConnection = 256,  // no control connection within 3000 ms
        StatusConnectionLost = 259,       // control connection lost, or the loop could not send
        StatusNoDataConnection = 260,     // no video connection within 3000 ms
        StatusWindowClosed = -261,        // the shared window no longer exists
    };

    // ip: the receiver's IPv4 address (null gives an empty one); window:
    // the shared window, or the desktop window (0 counts as the desktop).
    // noCursorChannel: the cursor is drawn into the video instead of sent.
    desktop_rtsp(const char *ip, plat::WindowHandle window, bool noCursorChannel,
                 const SessionTiming &timing = SessionTiming());
    ~desktop_rtsp() override;

    // Where the remote-input receiver of a whole-desktop cast comes from;
    // without a factory the session has none. Set before startRTSP.
    void setRemoteInputFactory(RemoteInputFactory factory);

    void startRTSP();
    void stopRTSP();
    void setReconnecting(bool reconnecting) { m_reconnecting = reconnecting; }
    void pauseMirror();
    void resumeMirror();
    bool isPaused();

    // Bytes Qt may hold from the control socket ahead of the session; a
    // reply can never be longer than the message parser's 16000 bytes.
    static constexpr qint64 kReadBufferSize = 64 * 1024;
    static constexpr int kMaxReplyBytes = 16000;

    // The foreground window is a presentation program's slide show.
    static bool isSlideShowFullScreen();
    // Every supported system counts as Windows 8 or later for the receiver
    // (modern Windows always reported 6.2 to this program), so the video
    // SETUP always carries "window8upVersion". Keep it true.
    static bool isWin8Version() { return true; }

signals:
    void notifyStatus(int status);
    // About once a second with the mirroring loop's status text (which
    // nothing fills); nothing connects to it.
    void notifyFPS(const QString &log);

public slots:
    void doWork();
    void finished(int status);

private:
    void startMirror();
    void stopMirror();
    // Pauses or resumes every stream of the session.
    void setStreamsPaused(bool paused);
    void runLoop();
    QByteArray readResponse();
    // Reads what arrived for a reply without a parser (OPTIONS, SET_PARAMETER):
    // one read of what is there. Past kMaxReplyBytes the reply is refused and
    // the connection closed, which ends the session as a lost connection.
    QByteArray readShortReply();
    // Hands a receiver's size and frame rate to the mirroring loop, bounded.
    void applyCastingParam(desktop_namager &namager, int width, int height, int frameRate);
    rtspplist::VideoStream videoStream();
    // Sends "<method> rtsp://<address> RTSP/1.0" with the next sequence
    // number, the user agent, headers (each line ending in CR LF), the
    // body's length and the body.
    void sendWithBody(const char *method, const QString &headers, const QByteArray &body);
    void sendRequestSetupVideo();
    void sendRequestSetupAudio();
    // -1 no reply (or the write failed), 0 a reply, 1 the wait was cut
    // short by a stop.
    int sendRequestOptions(int failures);
    void sendRequestSetParameter(int aspectRatio);
    void sendRequestTeardown();

    QString m_ip;
    plat::WindowHandle m_window;
    bool m_noCursorChannel;
    SessionTiming m_timing;
    quint16 m_port;
    std::unique_ptr<HardInfoManager> m_hardInfo;
    OwnThread m_thread;
    QMutex m_threadMutex;
    QMutex m_streamMutex;

    // The session thread's own.
    QTcpSocket *m_socket = nullptr;
    std::unique_ptr<desktop_namager> m_namager;
    std::unique_ptr<desktop_audio> m_audio;
    std::unique_ptr<desktop_mouse> m_mouse;
    RemoteInputFactory m_remoteInputFactory;   // guarded by m_streamMutex
    std::unique_ptr<IRemoteInput> m_pointer;
    int m_cseq = 0;
    int m_lastAspectRatio = 0;
    rtspplist::ReceiverVideo m_receiver;
    rtspplist::ReceiverPorts m_ports;

    std::atomic<int> m_running{0};
    std::atomic<bool> m_started{false};
    std::atomic<int> m_stop{0};
    std::atomic<bool> m_reconnecting{false};
    // Wakes the session's waits when it is asked to stop.
    StopToken m_stopToken;
    bool m_streamsPaused = false;  // guarded by m_streamMutex
};
