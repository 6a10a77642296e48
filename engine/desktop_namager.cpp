/*
 * Captures a window or the screen, encodes it and sends it over a TCP connection, all on one
 * private thread. doWork connects and hands over to runLoop, which on each pass waits for its
 * frame slot, follows the shared window, rebuilds encoder and grabber if needed, then grabs,
 * encodes and sends. Other threads steer it through atomics, the mutex-guarded casting parameters
 * and the stop token. m_reinit requests a rebuild and m_firstFrame makes the next output start
 * with a codec configuration, so a rebuild must set both right. Failures reach the session as an
 * error code once the loop ends.
 */
#include "engine/desktop_namager.h"

#include "core/logger.h"
#include "core/socketporttool.h"
#include "engine/castingsettings.h"
#include "engine/desktop_dccapture.h"
#include "engine/desktop_dxgicapture.h"
#include "engine/desktop_excapture.h"
#include "engine/desktop_pwcapture.h"
#include "engine/slideshow.h"
#include "engine/videopacket.h"
#include "engine/virtualmonitor.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/screencapture.h"
#include "platform/securedesktop.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>

#include <cstring>

namespace {

// Once a duplication grabber has delivered nothing at all, every later
// capture choice of the process takes the plain grabber.
std::atomic<bool> gdiFallback{false};

// Large enough for any codec configuration (SPS and PPS are tens of bytes).
constexpr int HeaderBufferSize = 65536;

int configuredFrameRate()
{
    // "Vexora.ini" in the working directory, not the data folder.
    QSettings settings(QStringLiteral("Vexora.ini"), QSettings::IniFormat);
    const int fps = settings.value(QStringLiteral("/Video/fps"), 0).toInt();
    // A missing, non-numeric, zero or negative entry gives 25.
    return fps > 0 ? fps : 25;
}

} // namespace

// The output buffers are sized once here and reused for every frame. The virtual monitor is
// created now, but its resolution is chosen only in ScreenCaptureInit, which uses the casting
// parameters current at that time.
desktop_namager::desktop_namager(const QString &address, const Timing &timing, ScreenEncoderFactory encoders)
    : m_address(address), m_timing(timing), m_encoders(std::move(encoders))
{
    m_param.frameRate = configuredFrameRate();
    m_output.resize(IScreenEncoder::OutputBufferSize);
    m_header.resize(HeaderBufferSize);
    m_port = quint16(socketPortTool::instance()->getMirrorDataPort());
    m_extendInactive = isExtendScreenInactive();
    if (readExtendScreenEnable() != 0) {
        // Plugging the virtual monitor in also places it right of the primary.
        createVirtualMonitor();
        m_pendingMonitorMode = true;
    }
}

// The virtual monitor goes first, because a capture may be waiting for one of its frames and would
// hold up the stop. The join comes last, so the loop no longer touches members when they are
// destroyed.
desktop_namager::~desktop_namager()
{
    if (readExtendScreenEnable() != 0)
        destroyVirtualMonitor();
    if (m_thread.exists()) {
        if (m_running)
            stopMirror();
        m_thread.join();
    }
}

void desktop_namager::setShareWindow(plat::WindowHandle window)
{
    // The desktop's real handle is stored for 0, since the loop tells screen from window capture
    // by comparing m_window with it.
    m_window = window ? window : plat::desktopWindow();
}

void desktop_namager::setCastingParam(int width, int height, int frameRate)
{
    if (width <= 0 || height <= 0 || frameRate <= 0)
        return;
    QMutexLocker lock(&m_paramMutex);
    if (width == m_param.width && height == m_param.height && frameRate == m_param.frameRate)
        return;
    m_param = CastingParam{width, height, frameRate};
    m_reinit = true;
}

void desktop_namager::setDrawCursor(bool draw)
{
    m_drawCursor = draw;
}

int desktop_namager::frameRate() const
{
    return castingParam().frameRate;
}

desktop_namager::CastingParam desktop_namager::castingParam() const
{
    // Returns a copy taken under the lock, so width, height and frame rate come from the same
    // update.
    QMutexLocker lock(&m_paramMutex);
    return m_param;
}

void desktop_namager::startMirror()
{
    QMutexLocker lock(&m_mutex);
    if (m_thread.exists())
        return; // one run per object
    if (!m_window)
        m_window = plat::desktopWindow();
    // Both are set before the thread exists, so the loop cannot start with a stale value.
    m_firstFrame = 1;
    m_stop = 0;
    // doWork may already be over (no connection): wait for its start, not its running.
    m_thread.start(this, &desktop_namager::doWork, m_started);
}

void desktop_namager::requestStop()
{
    m_stopToken.request();
}

void desktop_namager::stopMirror()
{
    // Held during the whole wait, so a start cannot slip in between the stop request and the end
    // of the loop.
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return;
    m_stop = 1;
    // Wakes the loop out of a wait for the connection or for a slow
    // receiver to take the picture being sent.
    m_stopToken.request();
    // Releases a capture that waits for a virtual-monitor frame.
    if (virtualMonitorHandle())
        destroyVirtualMonitor();
    // The loop may have ended by itself (no connection, a failed send) just
    // after running was seen: then nobody clears the stop raised here.
    stopLoopAndWait(m_stop, m_running);
}

bool desktop_namager::isDXGIAvailable()
{
    static std::atomic<bool> available{false};
    if (available)
        return true;
    plat::ScreenGrabber probe(QRect(0, 0, 1, 1));
    if (probe.isConnected() && probe.usesSharedMemory())
        available = true;
    return available;
}

plat::WindowHandle desktop_namager::findSlideShowWindow()
{
    return slideshow::foregroundSlideShow();
}

QString desktop_namager::windowProcessName(plat::WindowHandle window)
{
    return slideshow::windowProcessName(window);
}

int desktop_namager::findStartCode(const uchar *data, int length)
{
    // At least one byte must follow the start code: with length 4 nothing is tested, with length 5
    // only offset 0.
    for (int i = 0; i < length - 4; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1)
            return i;
    }
    return -1;
}

std::unique_ptr<IScreenEncoder> desktop_namager::chooseEncoder(const ScreenEncoderFactory &factory,
                                                               bool forceSoftware, int srcWidth, int srcHeight,
                                                               int frameRate, int maxWidth, int maxHeight,
                                                               int *result)
{
    *result = 0;
    // A hardware encoder that is null or fails its init falls through to the software encoder
    // below; the other two branches only log the reason. Both hardware hooks may be unset, but
    // createSoftware is called unchecked and must deliver an encoder.
    if (!forceSoftware && factory.hardwareAvailable && factory.hardwareAvailable()) {
        LOG_DEBUG() << "desktop_namager::ScreenEncoderInit" << "useHWEncoder";
        std::unique_ptr<IScreenEncoder> hardware = factory.createHardware ? factory.createHardware() : nullptr;
        if (hardware) {
            if (hardware->init(srcWidth, srcHeight, nullptr, frameRate, maxWidth, maxHeight) == 0)
                return hardware;
            hardware->close();
        }
    } else if (!forceSoftware) {
        LOG_DEBUG() << "desktop_namager::ScreenEncoderInit" << "other Encoder";
    } else {
        LOG_DEBUG() << "desktop_namager::ScreenEncoderInit" << "useFFEncoder";
    }
    std::unique_ptr<IScreenEncoder> software = factory.createSoftware();
    LOG_DEBUG() << "Use FFEncoder";
    *result = software->init(srcWidth, srcHeight, nullptr, frameRate, maxWidth, maxHeight);
    if (*result != 0) {
        LOG_WARN() << "desktop_namager::ScreenEncoderInit" << "software encoder init failed" << *result;
        software->close();
        return nullptr;
    }
    return software;
}

int desktop_namager::ScreenEncoderInit()
{
    const plat::WindowHandle window = m_window;
    // The encoder is built for the size of the capture source; the receiver's size is passed only
    // as the maximum. A source without a size yet borrows the primary screen's, and the size check
    // in runLoop rebuilds once the real one differs.
    QSize size = captureSize(window);
    if (size.width() == 0 || size.height() == 0)
        size = plat::primaryRect().size();
    const int width = size.width(), height = size.height();
    const CastingParam p = castingParam();
    int result = 0;
    // On failure m_encoder is null, so a caller must leave the loop before the next use of it.
    m_encoder = chooseEncoder(m_encoders, m_forceSoftware, width, height, p.frameRate, p.width, p.height, &result);
    return result;
}

void desktop_namager::ScreenEncoderUninit()
{
    if (m_encoder) {
        m_encoder->close();
        m_encoder.reset();
    }
}

// Picks the grabber by the first condition that holds: an inactive extended screen, a virtual
// monitor, a single window, then the plain or the fast screen grabber. The order matters, because
// a virtual monitor takes precedence over a shared window.
void desktop_namager::ScreenCaptureInit()
{
    if (m_pendingMonitorMode) {
        const CastingParam p = castingParam();
        // The limit is the pixel count of 1920 x 1080: 1200 x 1600 has 1920000 pixels and is taken
        // as it is, 2560 x 1440 has 3686400 and becomes 1920 x 1080. The 64-bit product keeps
        // large sizes from overflowing.
        if (qint64(p.width) * p.height <= 2073600)
            chooseMonitorResolution(p.width, p.height);
        else
            chooseMonitorResolution(1920, 1080);
        m_pendingMonitorMode = false;
    }
    const plat::WindowHandle window = m_window;
    if (m_extendInactive && readExtendScreenEnable() != 0) {
        m_grabber = std::make_unique<desktop_dccapture>(window);
    } else if (MonitorHandle monitor = virtualMonitorHandle()) {
        m_grabber = std::make_unique<desktop_excapture>(monitor);
        LOG_INFO() << "Use capture idd";
    } else if (window != plat::desktopWindow()) {
        m_grabber = std::make_unique<desktop_pwcapture>(window);
        // runLoop uses this name to decide whether to look for a slide show, so it must be
        // refreshed with each new window. Clearing m_drawCursor outlasts this grabber: the cursor
        // stays off until setDrawCursor turns it on again.
        m_processName = windowProcessName(window);
        m_drawCursor = false;
    } else if (!isDXGIAvailable() || gdiFallback) {
        m_grabber = std::make_unique<desktop_dccapture>(window);
        LOG_INFO() << "Use caputue dc";
    } else {
        m_grabber = std::make_unique<desktop_dxgicapture>(window);
        LOG_INFO() << "Use caputue dx";
    }
    m_grabber->setDrawCursor(m_drawCursor);
}

void desktop_namager::ScreenCaptureUninit()
{
    if (m_grabber) {
        LOG_DEBUG() << "desktop_namager::ScreenCaptureUninit";
        m_grabber.reset();
    }
}

void desktop_namager::doWork()
{
    // m_running is set before m_started, which startMirror waits for, so the starter cannot
    // mistake a loop not yet begun for one that has ended.
    m_running = 1;
    m_started = true;
    m_connected = false;
    QTcpSocket socket;
    // The socket lives on this thread's stack, so the pointer is valid only until it is cleared at
    // the end of this function.
    m_socket = &socket;
    socket.connectToHost(QHostAddress(m_address), m_port, QIODevice::ReadWrite);
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Nominal: Linux raises a send buffer this small to its minimum.
    socket.setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 800);
    m_statisticsTime = plat::tickCountMs();
    if (!m_stopToken.waitForConnected(socket, m_timing.connectTimeoutMs)) {
        // Stopped while connecting: that is no failure to report.
        if (!m_stopToken.isRequested()) {
            LOG_INFO() << "desktop_namager::doWork" << "no video connection" << m_address << m_port;
            m_errorCode = ErrorNoDataConnection;
            m_stopToken.sleep(40);
        }
    } else {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        runLoop();
        // runLoop returns from several places; releasing here covers them all and keeps the
        // teardown on the thread that built both objects.
        ScreenEncoderUninit();
        ScreenCaptureUninit();
    }
    m_socket = nullptr;
    m_running = 0;
    m_stop = 0;
}

void desktop_namager::runLoop()
{
    if (ScreenEncoderInit() != 0) {
        // Without an encoder there is nothing to send: end like a failed
        // send, so the session stops the streams and may start again.
        m_errorCode = ErrorSendFailed;
        return;
    }
    ScreenCaptureInit();
    m_reinit = false;
    plat::SecureDesktopFrames secureDesktop;
    const plat::WindowHandle desktop = plat::desktopWindow();
    quint32 passStart = 0;
    bool firstPass = true;
    // The grabber's buffer holds exactly the encoder's last frame.
    bool bufferEncoded = false;

    // Branches that skip a frame use continue, and the pacing at the top then keeps them from
    // spinning.
    while (m_running && !m_stop && !m_stopToken.isRequested()) {
        // Pacing: sleep only when more than 5 ms remain; never catch up.
        const int interval = 1000 / qMax(1, castingParam().frameRate);
        const quint32 elapsed = firstPass ? 0 : plat::tickCountMs() - passStart;
        firstPass = false;
        // At 25 frames per second the interval is 40 ms: a pass that took 12 ms sleeps 28, one
        // that took 35 goes straight on. A false result from the sleep means the loop has to end.
        if (qint64(elapsed) + 5 < interval && !m_stopToken.sleep(interval - int(elapsed)))
            break;
        passStart = plat::tickCountMs();

        if (readExtendScreenEnable() != 0) {
            // The inactive state decides between the plain grabber and the virtual monitor's, so a
            // change needs a new grabber even at the same picture size.
            const bool inactive = isExtendScreenInactive();
            if (inactive != m_extendInactive) {
                m_extendInactive = inactive;
                m_reinit = true;
                LOG_DEBUG() << "Extend screen mode changed!!!" << inactive;
            }
        }

        // Read once per pass, so that checks, size and grab refer to the same window even if
        // another thread changes m_window meanwhile.
        const plat::WindowHandle window = m_window;
        if (window != desktop) {
            // If the user shares window A and slide show B opens, A is saved and B captured; a
            // further show C replaces B while A stays saved. When no show is left, A comes back.
            // Each switch starts a new pass with a rebuild pending.
            if (slideshow::isPresentationProgram(m_processName)) {
                const plat::WindowHandle show = findSlideShowWindow();
                if (show && show != window) {
                    // Keep the window the user picked, not an earlier slide show.
                    if (!m_savedWindow)
                        m_savedWindow = window;
                    m_window = show;
                    m_reinit = true;
                    continue;
                }
                if (!show && m_savedWindow) {
                    m_window = m_savedWindow;
                    m_savedWindow = 0;
                    m_reinit = true;
                    continue;
                }
            }
            // Comes after the slide show handling, so a show that has just ended leads back to the
            // saved window instead of counting as a closed one.
            if (!plat::isWindow(window)) {
                LOG_DEBUG() << "window closed";
                m_errorCode = ErrorWindowClosed;
                m_stop = 1;
                return;
            }
            const bool shown = !plat::isIconic(window) && plat::isVisible(window);
            const bool capture = m_visibility.pass(shown);
            m_windowVisible = m_visibility.visible();
            if (!capture)
                continue;
        } else {
            m_windowVisible = true;
        }

        const QSize size = captureSize(window);
        const int w = size.width(), h = size.height();
        if (w == 0 || h == 0) {
            m_stopToken.sleep(50);
            continue;
        }

        // The encoder is rebuilt first, and a failure must return at once because m_encoder is
        // then null. The new encoder has seen no picture, so m_firstFrame sends a fresh codec
        // configuration and bufferEncoded forces a full encode.
        if (w != m_encoder->srcWidth() || h != m_encoder->srcHeight() || m_reinit) {
            ScreenEncoderUninit();
            if (ScreenEncoderInit() != 0) {
                m_errorCode = ErrorSendFailed;
                return;
            }
            ScreenCaptureUninit();
            ScreenCaptureInit();
            m_firstFrame = 1;
            m_reinit = false;
            bufferEncoded = false;
        }

        const int frameBytes = w * h * 4;
        uchar *frame = nullptr;
        int grabMs = 0;
        bool grabbed = false;
        // The encoder's picture is the buffer as it was before this grab;
        // when the grabber names the rows it wrote, only those need
        // converting again.
        const bool encoderHasBuffer = bufferEncoded;
        bool rowsKnown = false;
        int changedTop = 0, changedBottom = 0;
        if (secureDesktop.isShown()) {
            bufferEncoded = false;
            // The secure desktop's picture goes into the grabber's own buffer, and only if that
            // has exactly the size of this frame. The grabber is told in either case, since its
            // buffer may no longer match its last grab.
            if (m_grabber->dataSize() == frameBytes && secureDesktop.readFrame(m_grabber->data(), frameBytes))
                frame = m_grabber->data();
            m_grabber->bufferOverwritten();
        } else {
            m_grabber->setDrawCursor(m_drawCursor);
            QElapsedTimer grabClock;
            grabClock.start();
            frame = m_grabber->grab();
            grabMs = int(grabClock.elapsed());
            grabbed = true;
            // An unchanged grab keeps the earlier value instead of setting true. If a changed
            // picture was dropped by a pause, the flag stays false and the next encode is a full
            // one.
            if (!m_grabber->lastGrabUnchanged())
                bufferEncoded = false;
            rowsKnown = frame && m_grabber->lastGrabChangedRows(&changedTop, &changedBottom);
        }

        if (!frame) {
            // A size of 0 means the grabber has no picture at all, so the rest of the process uses
            // the plain one. With a size set, the failure counts as passing and the next pass
            // tries again.
            if (m_grabber->dataSize() == 0) {
                gdiFallback = true;
                m_reinit = true;
            }
            continue;
        }
        // The grab may have blocked for a while; a stop raised meanwhile ends the loop before an
        // encode and send.
        if (m_stop)
            break;
        // The source can change size between captureSize and the grab. Encoding would then read
        // the buffer with the wrong dimensions, so the frame is dropped.
        if (m_grabber->dataSize() != frameBytes) {
            LOG_DEBUG() << "Screen resolution changed" << m_grabber->dataSize() << w << h;
            continue;
        }

        if (grabbed && m_firstFrame && dynamic_cast<desktop_dxgicapture *>(m_grabber.get())) {
            // The duplication grabber's first picture may predate the cast;
            // the plain grabber's is taken now.
            QElapsedTimer clock;
            clock.start();
            desktop_dccapture plain(window);
            plain.setDrawCursor(m_drawCursor);
            const uchar *fresh = plain.grab();
            if (fresh && plain.dataSize() == m_grabber->dataSize()) {
                std::memcpy(frame, fresh, size_t(frameBytes));
                m_grabber->bufferOverwritten();
                rowsKnown = false;
            }
            bufferEncoded = false;
            LOG_DEBUG() << "Screen capture first frame." << clock.elapsed();
        }

        // Tested after the grab, so capture continues during a pause and m_firstFrame survives it.
        if (m_paused)
            continue;
        int length = 0;
        QElapsedTimer encodeClock;
        encodeClock.start();
        // A frame the encoder has already seen (the screen did not change)
        // may cost it much less; the stream decodes the same either way.
        const bool inBuffer = frame == m_grabber->data();
        // Three cases, cheapest first: the encoder already has this exact buffer; it has the
        // buffer as it was before this grab and the changed rows are known; or nothing can be
        // assumed and the whole frame is encoded. The first two hold only for a frame inside the
        // grabber's own buffer.
        int encoded;
        if (bufferEncoded && inBuffer)
            encoded = m_encoder->encodeUnchanged(frame, m_output.data(), &length, m_firstFrame);
        else if (encoderHasBuffer && inBuffer && rowsKnown)
            encoded = m_encoder->encodeChangedRows(frame, changedTop, changedBottom, m_output.data(), &length,
                                                   m_firstFrame);
        else
            encoded = m_encoder->encode(frame, m_output.data(), &length, m_firstFrame);
        const int encodeMs = int(encodeClock.elapsed());
        bufferEncoded = encoded >= 0 && inBuffer;
        if (encoded < 0) {
            // Nothing sets this back, so after one encode error this object stays with the
            // software encoder.
            m_forceSoftware = true;
            m_reinit = true;
            LOG_DEBUG() << "Encoder error " << encoded;
            continue;
        }
        if (length >= 512000) {
            LOG_DEBUG() << qPrintable(QString::asprintf("vexora encode frame = %d bytes", length));
        }
        // An encoder may take a frame without giving output. m_firstFrame is left alone, so the
        // configuration still precedes the first picture sent.
        if (length <= 0)
            continue;

        int sent = 0;
        if (m_firstFrame) {
            LOG_DEBUG() << "Display first frame";
            int headerLength = 0;
            m_encoder->getHeader(m_header.data(), &headerLength);
            // Only this result is kept for a first frame. A connection lost while the picture
            // follows is noticed by the state check of the next sendData.
            sent = sendData(m_header.data(), headerLength, videopacket::TypeCodecConfig);
            const int start = findStartCode(m_output.data(), length);
            // Bytes ahead of the start code are left out: found at offset 6 in 1000 bytes, 994 are
            // sent.
            if (start >= 0)
                sendData(m_output.data() + start, length - start, videopacket::TypeFrame);
            m_firstFrame = 0;
        } else {
            sent = sendData(m_output.data(), length, videopacket::TypeFrame);
        }
        if (sent < 0) {
            m_errorCode = ErrorSendFailed;
            break;
        }
        // Set only after a packet was accepted, so isConnected means that video is flowing and not
        // merely that the socket is open.
        m_connected = true;
        printStatistics(length, grabMs, encodeMs);
    }
}

// Returns -1 only when the connection is already down at the start. A packet cut short by a stop
// or a lost connection still returns 0; the loop condition or the next call's state check then
// ends the stream.
int desktop_namager::sendData(const uchar *payload, int length, quint16 type)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        qDebug("state is disconnect");
        return -1;
    }
    uchar header[videopacket::HeaderSize];
    videopacket::writeHeader(header, quint32(length), type, plat::tickCountMs());
    m_socket->write(reinterpret_cast<const char *>(header), sizeof header);
    m_socket->flush();
    // Small pieces that each wait until written: a slow receiver slows the
    // loop down instead of letting frames queue up here.
    for (int offset = 0; offset < length; offset += videopacket::PieceSize) {
        // With pieces of 600 bytes, a payload of 1500 goes out as 600, 600 and 300.
        const int n = qMin(videopacket::PieceSize, length - offset);
        m_socket->write(reinterpret_cast<const char *>(payload + offset), n);
        m_socket->flush();
        // The result is not used: if the wait runs out while still connected, the next piece is
        // queued behind this one.
        if (m_socket->bytesToWrite() > 0)
            m_stopToken.waitForBytesWritten(*m_socket, m_timing.pieceWriteWaitMs);
        // Leaving here cuts the packet in the middle, so nothing more may follow on this
        // connection.
        if (m_stop || m_stopToken.isRequested() || m_socket->state() != QAbstractSocket::ConnectedState)
            break;
    }
    return 0;
}

void desktop_namager::printStatistics(int length, int grabMs, int encodeMs)
{
    m_byteCount += length;
    ++m_frameCount;
    const quint32 now = plat::tickCountMs();
    // Totals cover the time since the last line, a little over a second, while the grab and encode
    // times are the latest frame's alone. Twenty-five frames of 40960 bytes are logged as 1000 KB.
    if (now - m_statisticsTime <= 1000)
        return;
    const CastingParam p = castingParam();
    LOG_DEBUG() << qPrintable(QString::asprintf("%d/%d/%d/%d/%d/%d/%d", p.width, p.height, int(m_byteCount / 1024),
                                                grabMs, encodeMs, m_frameCount, p.frameRate));
    m_byteCount = 0;
    m_frameCount = 0;
    m_statisticsTime = now;
}
