/*
 * Runs one RTSP-style session with a receiver on its own thread. startRTSP() launches doWork(),
 * which connects the control socket and enters runLoop(); that calls startMirror() for the two
 * SETUP exchanges and the streams, polls until a stop, an error or a lost connection, and finishes
 * with stopMirror(). Other threads reach the streams through m_streamMutex to pause them. A stop
 * travels through m_stopToken, which cuts waits short, and m_stop, which the loop checks.
 */
#include "engine/desktop_rtsp.h"

#include "core/hardinfomanager.h"
#include "core/httprequest.h"
#include "core/logger.h"
#include "core/socketporttool.h"
#include "engine/castingsettings.h"
#include "engine/slideshow.h"
#include "platform/clock.h"
#include "platform/power.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace {

// Carries its own CR LF, so the request templates put the next header directly after it.
const char *const kUserAgent = "User-Agent: Vexora (Vexora 1.0)\r\n";

// The receiver's address as the requests name it: the normal dotted form of
// a valid address (so nothing of the text can reach a header line), else
// the text without line breaks.
QString requestAddress(const char *ip)
{
    const QString text = QString::fromLatin1(ip ? ip : "");
    const QHostAddress address(text);
    if (!address.isNull())
        return address.toString();
    // "host\r\nA: 1" becomes "hostA: 1" and stays within one request line. A null ip arrives here
    // as empty text and stays empty.
    QString cleaned = text;
    cleaned.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return cleaned;
}

} // namespace

// A window of 0 is turned into the desktop's handle here because startMirror() later compares
// m_window with that handle to decide on remote input. Nothing is connected yet.
desktop_rtsp::desktop_rtsp(const char *ip, plat::WindowHandle window, bool noCursorChannel,
                           const SessionTiming &timing)
    : m_ip(requestAddress(ip)),
      m_window(window ? window : plat::desktopWindow()),
      m_noCursorChannel(noCursorChannel),
      m_timing(timing),
      m_port(quint16(socketPortTool::instance()->getRtspPort())),
      m_hardInfo(std::make_unique<HardInfoManager>())
{
}

// The session thread works on this object's members, so it has to be joined before they are
// destroyed. stopRTSP() has released m_threadMutex by then.
desktop_rtsp::~desktop_rtsp()
{
    qDebug("~desktop_rtsp\n");
    if (m_running)
        stopRTSP();
    m_thread.join();
}

void desktop_rtsp::startRTSP()
{
    QMutexLocker lock(&m_threadMutex);
    LOG_DEBUG() << "startRTSP start";
    if (m_thread.exists())
        return; // one session per object
    m_stop = 0;
    m_thread.start(this, &desktop_rtsp::doWork, m_started);
    LOG_DEBUG() << "startRTSP over--";
}

// Does nothing when no session runs. The token is set before the wait because the loop looks at
// m_stop only between its steps; a connect or reply wait would otherwise run to its full limit.
void desktop_rtsp::stopRTSP()
{
    QMutexLocker lock(&m_threadMutex);
    if (!m_running)
        return;
    // Wakes the session out of whatever it waits for (the receiver's
    // connection, a reply): the stop takes as long as ending the streams.
    m_stopToken.request();
    stopLoopAndWait(m_stop, m_running);
}

void desktop_rtsp::pauseMirror()
{
    setStreamsPaused(true);
}

void desktop_rtsp::resumeMirror()
{
    setStreamsPaused(false);
}

// The wish is recorded even when no stream exists yet; startMirror() applies it to each stream it
// adds.
void desktop_rtsp::setStreamsPaused(bool paused)
{
    QMutexLocker lock(&m_streamMutex);
    m_streamsPaused = paused;
    if (m_namager)
        paused ? m_namager->pauseMirror() : m_namager->resumeMirror();
    if (m_audio)
        paused ? m_audio->pauseRecorder() : m_audio->resumeRecorder();
    if (m_mouse)
        m_mouse->pauseSendMouse(paused);
    if (m_pointer)
        m_pointer->setPaused(paused);
}

void desktop_rtsp::setRemoteInputFactory(RemoteInputFactory factory)
{
    QMutexLocker lock(&m_streamMutex);
    m_remoteInputFactory = std::move(factory);
}

// Asks the mirroring loop rather than m_streamsPaused, so the answer is false before the loop is
// published and after stopMirror() has taken it out, even if a pause was requested.
bool desktop_rtsp::isPaused()
{
    QMutexLocker lock(&m_streamMutex);
    return m_namager && m_namager->isPaused();
}

void desktop_rtsp::applyCastingParam(desktop_namager &namager, int width, int height, int frameRate)
{
    const CastingRequest bounded = CastingRequest{width, height, frameRate}.boundedForEncoder();
    namager.setCastingParam(bounded.width, bounded.height, bounded.frameRate);
}

bool desktop_rtsp::isSlideShowFullScreen()
{
    if (!slideshow::foregroundSlideShow())
        return false;
    qDebug("fullscreen");
    return true;
}

void desktop_rtsp::finished(int status)
{
    emit notifyStatus(status);
}

void desktop_rtsp::doWork()
{
    // Set before m_started, so that whoever sees the session as started does not find m_running
    // still at its initial 0, which stopRTSP() takes as nothing to stop.
    m_running = 1;
    m_started = true;
    m_lastAspectRatio = readAspectRatio();
    {
        const plat::power::AwakeGuard awake; // display and system stay awake while the session runs
        // Created here because a QTcpSocket belongs to the thread that makes it. m_socket points
        // at this local, so it is valid only inside the block.
        QTcpSocket socket;
        m_socket = &socket;
        socket.setReadBufferSize(kReadBufferSize);
        socket.connectToHost(QHostAddress(m_ip), m_port, QIODevice::ReadWrite);
        if (!m_stopToken.waitForConnected(socket, m_timing.connectTimeoutMs)) {
            // Stopped while connecting: nobody waits for a status any more.
            if (!m_stopToken.isRequested()) {
                LOG_INFO() << "desktop_rtsp::doWork" << "no control connection" << m_ip << m_port;
                m_stopToken.sleep(40);
                emit notifyStatus(StatusNoControlConnection);
            }
        } else {
            runLoop();
        }
        m_socket = nullptr;
    }
    // Cleared after the block has closed the socket and released the awake guard, so code that
    // sees 0 here finds both gone.
    m_running = 0;
    m_stop = 0;
}

// The steps of a pass run in turn on this thread, so a heartbeat waiting for its reply delays the
// error check and the others by up to heartbeatReplyWaitMs. How the loop ends decides whether
// TEARDOWN is sent.
void desktop_rtsp::runLoop()
{
    startMirror();
    int failures = 0;
    bool firstFrameReported = false;
    bool heartbeatSent = false;
    quint32 lastHeartbeat = 0;
    quint32 lastFps = 0;

    while (m_running) {
        if (m_stop)
            break;
        const int code = m_namager ? m_namager->errorCode() : 0;
        if (code != 0) {
            emit notifyStatus(code);
            break;
        }
        if (!firstFrameReported && m_namager && m_namager->isConnected()) {
            firstFrameReported = true;
            emit notifyStatus(StatusFirstFrame);
        }
        if (!m_stopToken.sleep(m_timing.loopSleepMs))
            break;

        // Compared with the value doWork() read at the start, so a setting that stays the same
        // sends nothing.
        const int aspectRatio = readAspectRatio();
        if (aspectRatio != m_lastAspectRatio) {
            m_lastAspectRatio = aspectRatio;
            sendRequestSetParameter(aspectRatio);
        }

        // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFF00 to
        // 0x00000300 it gives 1024, past the default 1000 ms. heartbeatSent lets the first
        // heartbeat go out without waiting an interval.
        const quint32 now = plat::tickCountMs();
        if (!heartbeatSent || now - lastHeartbeat >= quint32(m_timing.heartbeatIntervalMs)) {
            heartbeatSent = true;
            lastHeartbeat = now;
            // Failures alone never end the session; they decide how it ends.
            // A wait that a stop cut short decides nothing.
            const int result = sendRequestOptions(failures);
            if (result < 0)
                ++failures;
            else if (result == 0)
                failures = 0;
        }

        // Checked after the requests, since reading an oversized reply closes the socket. Setting
        // failures to 4 meets the threshold below, so no TEARDOWN is written to a lost connection.
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            failures = 4;
            emit notifyStatus(StatusConnectionLost);
            LOG_INFO() << "Rtsp socket exit with socket state: " << m_socket->state();
            break;
        }

        if (plat::tickCountMs() - lastFps > 1000) {
            lastFps = plat::tickCountMs();
            emit notifyFPS(m_namager ? m_namager->statusText() : QString());
        }
    }

    // Only a code above 0 counts as trouble here. With a negative one such as StatusWindowClosed
    // (-261), fewer than 4 failures and no reconnecting, the session still ends with TEARDOWN.
    const int code = m_namager ? m_namager->errorCode() : 0;
    if (m_reconnecting || failures >= 4 || code > 0) {
        LOG_INFO() << "Rtsp exit and begin reconnecting " << "reconnecting " << (m_reconnecting ? "true" : "false")
                   << " heartBeatTimeout " << failures << "statusErrorCode " << code;
        stopMirror();
    } else {
        LOG_INFO() << "Rtsp send Teardown server ui...";
        sendRequestTeardown();
        stopMirror();
    }
}

// The order matters: the video reply supplies the size and rate for the mirroring loop, the audio
// reply the ports for the sound and cursor senders. An early return leaves stream pointers null,
// which runLoop() and stopMirror() test for.
void desktop_rtsp::startMirror()
{
    // The SETUP exchanges wait for the receiver without the stream mutex,
    // so pausing or asking whether the cast is paused never waits for them;
    // each stream is made known under the mutex once it runs. A stop that
    // comes meanwhile starts nothing more.
    sendRequestSetupVideo();
    if (m_stopToken.isRequested())
        return;

    auto namager = std::make_unique<desktop_namager>(m_ip, m_timing.mirror);
    namager->setShareWindow(m_window);
    const bool extendScreen = readExtendScreenEnable() != 0;
    if ((m_receiver.feature & 1) || extendScreen)
        applyCastingParam(*namager, m_receiver.width, m_receiver.height, m_receiver.frameRate);
    namager->startMirror();
    connect(namager.get(), &desktop_namager::notifyStatus, this, &desktop_rtsp::finished);
    {
        // Publishing and the pause check share one lock: a pause that came earlier is found in
        // m_streamsPaused, and one that comes later finds m_namager.
        QMutexLocker lock(&m_streamMutex);
        m_namager = std::move(namager);
        if (m_streamsPaused)
            m_namager->pauseMirror();
    }

    sendRequestSetupAudio();
    if (m_stopToken.isRequested())
        return;
    if (m_ports.dataPort > 0) {
        auto audio = std::make_unique<desktop_audio>(m_ip, m_ports.dataPort, m_timing.audio);
        audio->startRecorder();
        QMutexLocker lock(&m_streamMutex);
        m_audio = std::move(audio);
        if (m_streamsPaused)
            m_audio->pauseRecorder();
    }
    int mousePort = m_noCursorChannel ? 0 : m_ports.mousePort;
    // The port only gates the cursor sender, which always sends to its own fixed port.
    std::unique_ptr<desktop_mouse> mouse;
    // The pointer is either sent separately or drawn into the video, not both. With mousePort 5000
    // but extendScreen on, it is drawn. m_namager is read without the mutex because only this
    // thread replaces it.
    if (mousePort > 0 && !extendScreen) {
        mouse = std::make_unique<desktop_mouse>(m_ip, m_timing.cursor);
        mouse->startSendMouse();
        m_namager->setDrawCursor(false);
    } else {
        m_namager->setDrawCursor(true);
    }
    RemoteInputFactory remoteInputFactory;
    {
        QMutexLocker lock(&m_streamMutex);
        m_mouse = std::move(mouse);
        if (m_mouse && m_streamsPaused)
            m_mouse->pauseSendMouse(true);
        remoteInputFactory = m_remoteInputFactory;
    }
    // The factory was copied under the mutex and runs without it, so a slow one does not hold up a
    // pause. The new object gets a raw pointer to m_mouse, possibly null, which dictates the order
    // in stopMirror().
    if (m_window == plat::desktopWindow() && remoteInputFactory) {
        std::unique_ptr<IRemoteInput> pointer = remoteInputFactory(m_ip);
        if (pointer)
            pointer->setDesktopMouse(m_mouse.get());
        QMutexLocker lock(&m_streamMutex);
        m_pointer = std::move(pointer);
        if (m_pointer && m_streamsPaused)
            m_pointer->setPaused(true);
    }
}

// Any stream may be missing if startMirror() returned early. Once they are moved out, a pause from
// another thread finds null pointers and leaves the ending streams alone.
void desktop_rtsp::stopMirror()
{
    // The streams are taken out under the mutex and ended without it.
    std::unique_ptr<desktop_namager> namager;
    std::unique_ptr<desktop_audio> audio;
    std::unique_ptr<IRemoteInput> pointer;
    std::unique_ptr<desktop_mouse> mouse;
    {
        QMutexLocker lock(&m_streamMutex);
        namager = std::move(m_namager);
        audio = std::move(m_audio);
        pointer = std::move(m_pointer);
        mouse = std::move(m_mouse);
    }
    // Each is told first, so all of them end at the same time.
    if (namager)
        namager->requestStop();
    if (audio)
        audio->requestStop();
    if (mouse)
        mouse->requestStop();
    if (namager) {
        namager->stopMirror();
        namager.reset();
    }
    if (audio) {
        audio->stopRecorder();
        audio.reset();
    }
    // Goes before the mouse sender, because startMirror() gave it a raw pointer to that sender;
    // the pointer is cleared first.
    if (pointer) {
        pointer->setDesktopMouse(nullptr);
        pointer.reset();
    }
    if (mouse) {
        mouse->stopSendMouse();
        mouse.reset();
    }
}

// Returns the body of one complete reply, or an empty array on a timeout, a stop, an aborted parse
// or an oversized reply.
QByteArray desktop_rtsp::readResponse()
{
    // Read until the reply is complete, within one total wait: a reply may
    // arrive in several TCP segments.
    HttpRequest reply;
    reply.setMultipartAllowed(false); // a reply never opens a temporary file
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (m_socket->bytesAvailable() > 0 && reply.state() != HttpRequest::Complete
               && reply.state() != HttpRequest::Aborted)
            reply.readSocketData(m_socket);
        if (reply.state() == HttpRequest::Complete || reply.state() == HttpRequest::Aborted)
            break;
        // The limit covers the whole reply: with 2000 ms and a first segment after 1500 ms, 500 ms
        // are left for the rest.
        const qint64 left = m_timing.setupReplyWaitMs - clock.elapsed();
        if (left <= 0 || !m_stopToken.waitForReadyRead(*m_socket, int(left)))
            break;
    }
    if (reply.limitExceeded()) {
        // Whatever follows would be more of the same: drop the connection.
        LOG_INFO() << "desktop_rtsp::readResponse" << "reply too large, connection closed";
        m_socket->abort();
        return QByteArray();
    }
    if (reply.state() != HttpRequest::Complete) {
        LOG_INFO() << "desktop_rtsp::readResponse" << "no complete reply" << int(reply.state());
        return QByteArray();
    }
    return reply.body();
}

QByteArray desktop_rtsp::readShortReply()
{
    // Asking for one byte more than the limit tells a full reply from an oversized one: 16000
    // bytes pass, 16001 are refused. If nothing has arrived, the result is empty too.
    const QByteArray reply = m_socket->read(kMaxReplyBytes + 1);
    if (reply.size() <= kMaxReplyBytes)
        return reply;
    LOG_INFO() << "desktop_rtsp::readShortReply" << "reply too large, connection closed";
    m_socket->abort();
    return QByteArray();
}

rtspplist::VideoStream desktop_rtsp::videoStream()
{
    rtspplist::VideoStream s;
    s.window8upVersion = isWin8Version();
    s.extendScreen = readExtendScreenEnable() != 0;
    QString name = readClientName();
    if (name.isEmpty())
        name = m_hardInfo->hostName();
    s.machineName = name.toUtf8();
    s.machineIp = m_hardInfo->localIPAddress().toLatin1();
    s.machineMac = m_hardInfo->macAddress().toLatin1();
    return s;
}

// Head and body are written separately because the body is binary and must not go through text
// conversion. The single arg() call fills all places in one pass, so a percent sign inside headers
// is not taken for a marker.
void desktop_rtsp::sendWithBody(const char *method, const QString &headers, const QByteArray &body)
{
    const QString head = QStringLiteral("%1 rtsp://%2 RTSP/1.0\r\nCSeq: %3\r\n%4%5Content-Length: %6\r\n\r\n")
                             .arg(QLatin1String(method), m_ip, QString::number(m_cseq++), QLatin1String(kUserAgent),
                                  headers, QString::number(body.size()));
    m_socket->write(head.toUtf8());
    m_socket->flush();
    m_socket->write(body);
    m_socket->flush();
}

void desktop_rtsp::sendRequestSetupVideo()
{
    const QByteArray body = rtspplist::videoBody(videoStream());
    sendWithBody("SETUP", QStringLiteral("AspectRatio: %1\r\n").arg(readAspectRatio()), body);
    if (rtspplist::readVideoReply(readResponse(), &m_receiver)) {
        LOG_INFO() << "desktop_rtsp::startMirror" << "receiver" << m_receiver.width << m_receiver.height
                   << m_receiver.frameRate << m_receiver.feature;
    }
}

void desktop_rtsp::sendRequestSetupAudio()
{
    sendWithBody("SETUP", QString(), rtspplist::audioBody());
    m_ports = rtspplist::readAudioReply(readResponse());
    if (m_ports.hasMousePort) {
        LOG_INFO() << "Mouse port: " << m_ports.mousePort;
    }
}

// Any non-empty reply counts as a sign of life and gives 0; its content matters only for a new
// size or frame rate.
int desktop_rtsp::sendRequestOptions(int failures)
{
    const bool windowHidden = m_namager && !m_namager->isWindowVisible();
    const QString request
        = QStringLiteral("OPTIONS rtsp://%1 RTSP/1.0\r\nCSeq: %2\r\n%3PPTSlideShow: %4\r\nWindowSharePause: %5\r\n"
                         "Content-Length: 0\r\n\r\n")
              .arg(m_ip, QString::number(m_cseq++), QLatin1String(kUserAgent),
                   QString::number(isSlideShowFullScreen() ? 1 : 0), QString::number(windowHidden ? 1 : 0));
    if (m_socket->write(request.toLatin1()) < 0) {
        LOG_INFO() << "RTSP Send Heart beat failed " << m_socket->errorString();
        return -1;
    }
    m_stopToken.waitForReadyRead(*m_socket, m_timing.heartbeatReplyWaitMs);
    const QByteArray reply = readShortReply();

    CastingRequest wanted{};
    if (m_namager && CastingRequest::fromOptionsReply(reply, &wanted))
        applyCastingParam(*m_namager, wanted.width, wanted.height, wanted.frameRate);
    LOG_INFO() << "(" << m_cseq << ")" << "HeartBeat: " << failures;
    // A wait cut short by a stop says nothing about the receiver.
    if (reply.isEmpty() && m_stopToken.isRequested())
        return 1;
    return reply.isEmpty() ? -1 : 0;
}

// The reply's content is not used, but it is read off the socket so that the next heartbeat does
// not take it for its own.
void desktop_rtsp::sendRequestSetParameter(int aspectRatio)
{
    const QString request = QStringLiteral("SET_PARAMETER rtsp://%1 RTSP/1.0\r\nCSeq: %2\r\n%3Content-Length: 0\r\n"
                                           "AspectRatio: %4\r\n\r\n")
                                .arg(m_ip, QString::number(m_cseq++), QLatin1String(kUserAgent),
                                     QString::number(aspectRatio));
    if (m_socket->write(request.toLatin1()) < 0) {
        LOG_INFO() << "RTSP SetParameter failed " << m_socket->errorString();
        return;
    }
    m_stopToken.waitForReadyRead(*m_socket, m_timing.setParameterReplyWaitMs);
    readShortReply();
}

// Called by runLoop() before stopMirror(), while the streams still run. No reply is read.
void desktop_rtsp::sendRequestTeardown()
{
    qDebug("desktop_rtsp sendRequestTeardown");
    sendWithBody("TEARDOWN", QString(), rtspplist::videoBody(videoStream()));
    // The socket goes soon after: the request gets a short time to leave
    // (the stop that asked for it no longer cuts waits short). A receiver
    // that takes nothing within it does not hold the stop up.
    if (m_socket->bytesToWrite() > 0)
        m_socket->waitForBytesWritten(m_timing.teardownWriteWaitMs);
}
