#pragma once

#include "core/stoptoken.h"
#include "engine/iscreengrabber.h"
#include "engine/ownthread.h"
#include "engine/screenencoderfactory.h"
#include "engine/windowvisibility.h"
#include "platform/window.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QTcpSocket;

// The mirroring loop's waits; tests shorten them.
struct MirrorTiming {
    int connectTimeoutMs = 3000;
    int pieceWriteWaitMs = 3000; // wait for each 600-byte piece to leave
};

// The video half of a cast. On a private thread it opens the video data
// connection to the receiver, builds an encoder and a capture back-end, and
// once per frame interval captures the shared window (or the screen),
// encodes it as H.264 and sends it as packets of the video stream: a codec
// configuration first, and again after every rebuild, then one packet per
// encoded picture. It follows the shared window (slide shows, minimised and
// hidden windows, a closed window) and rebuilds encoder and grabber whenever
// the picture size, the receiver's wishes or the extended-screen state
// change. The casting session polls its state fields.
class desktop_namager : public QObject {
    Q_OBJECT
public:
    using Timing = MirrorTiming;

    // Error codes (the session passes them on as its status).
    enum : int {
        ErrorSendFailed = 259,     // a packet could not be sent, or no encoder could be built
        ErrorNoDataConnection = 260,
        ErrorWindowClosed = -261,
    };

    explicit desktop_namager(const QString &address, const Timing &timing = Timing(),
                             ScreenEncoderFactory encoders = ScreenEncoderFactory::standard());
    ~desktop_namager() override;

    // The window to capture; 0 means the desktop.
    void setShareWindow(plat::WindowHandle window);
    // The receiver's window size and frame rate: ignored when a value is 0
    // or less or nothing changes, else the loop rebuilds at its next pass.
    void setCastingParam(int width, int height, int frameRate);
    void setDrawCursor(bool draw);
    // While paused, frames are captured and dropped: nothing is encoded or sent.
    void pauseMirror() { m_paused = true; }
    void resumeMirror() { m_paused = false; }
    bool isPaused() const { return m_paused; }

    // Starts the loop's thread and returns once it runs.
    void startMirror();
    // Asks the loop to end and returns once it has.
    void stopMirror();
    // Asks the loop to end (its waits end at once) and returns at once;
    // stopMirror then finds it ending already.
    void requestStop();

    // State read by the session.
    int errorCode() const { return m_errorCode; }
    bool isConnected() const { return m_connected; }
    bool isWindowVisible() const { return m_windowVisible; }
    int frameRate() const;
    // A status text nothing fills; the session's FPS notification carries it.
    QString statusText() const { return QString(); }

    // True once the X server's shared-memory transport has worked for the
    // fast grabber; a failure is probed again at the next call.
    static bool isDXGIAvailable();
    // The foreground window when it is a presentation program's slide show, else 0.
    static plat::WindowHandle findSlideShowWindow();
    static QString windowProcessName(plat::WindowHandle window);
    // The offset of the first 00 00 00 01 that begins before length - 4, else -1.
    static int findStartCode(const uchar *data, int length);

    // The encoder choice: the hardware encoder when it is usable (unless
    // forceSoftware) and its init succeeds, else the software encoder. *result
    // is 0, or the software encoder's init error (the encoder is then null).
    static std::unique_ptr<IScreenEncoder> chooseEncoder(const ScreenEncoderFactory &factory, bool forceSoftware,
                                                         int srcWidth, int srcHeight, int frameRate, int maxWidth,
                                                         int maxHeight, int *result);

signals:
    // Declared for the session's connection; status travels through errorCode().
    void notifyStatus(int status);

public slots:
    void doWork();

private:
    struct CastingParam {
        int width = 1920;
        int height = 1080;
        int frameRate = 25;
    };

    CastingParam castingParam() const;
    int ScreenEncoderInit();
    void ScreenCaptureInit();
    void ScreenCaptureUninit();
    void ScreenEncoderUninit();
    void runLoop();
    int sendData(const uchar *payload, int length, quint16 type);
    void printStatistics(int length, int grabMs, int encodeMs);

    QString m_address;
    Timing m_timing;
    ScreenEncoderFactory m_encoders;
    quint16 m_port = 0;
    OwnThread m_thread;
    QMutex m_mutex; // startMirror / stopMirror
    std::vector<uchar> m_output;
    std::vector<uchar> m_header;

    // Owned by the loop's thread while it runs.
    QTcpSocket *m_socket = nullptr;
    std::unique_ptr<IScreenEncoder> m_encoder;
    std::unique_ptr<IScreenGrabber> m_grabber;
    WindowVisibility m_visibility;
    plat::WindowHandle m_savedWindow = 0;
    QString m_processName;
    bool m_forceSoftware = false;
    bool m_extendInactive = true;
    bool m_pendingMonitorMode = false;
    int m_firstFrame = 1;
    int m_frameCount = 0;
    qint64 m_byteCount = 0;
    quint32 m_statisticsTime = 0;

    // Shared with the session's thread.
    mutable QMutex m_paramMutex;
    CastingParam m_param;
    std::atomic<bool> m_reinit{false};
    std::atomic<bool> m_drawCursor{false};
    std::atomic<bool> m_paused{false};
    std::atomic<plat::WindowHandle> m_window{0};
    std::atomic<int> m_errorCode{0};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_windowVisible{false};
    std::atomic<int> m_running{0};
    std::atomic<bool> m_started{false};
    std::atomic<int> m_stop{0};
    StopToken m_stopToken;
};
