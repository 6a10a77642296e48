#pragma once

#include "engine/iremoteinput.h"
#include "platform/inputinjector.h"
#include "platform/onscreenkeyboard.h"

#include <QHash>
#include <QMutex>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;
class QUdpSocket;

// While false, every input message from a receiver is dropped. Written by
// the local control API, read by the remote-input thread.
extern std::atomic<bool> gTouchAble;

// What a remote-input receiver's input reaches (pointercontrl). Empty
// members take this desktop's.
struct RemoteInputEnvironment {
    // Makes the injector; called on the receiver's thread, which is the
    // only one that uses it. Default: XTest on DISPLAY.
    std::function<std::unique_ptr<plat::input::InputInjector>()> makeInjector;
    // The extended screen's virtual monitor, relative to the primary's
    // top-left; empty when there is none. Default: the virtual monitor
    // of the display helpers.
    std::function<QRect()> virtualMonitor;
    // Whether the remote-control service runs; asked once, by the
    // constructor. Default: a process named "VSystemRemoteService".
    std::function<bool()> remoteServiceRunning;
    QString keyboardProgram = QStringLiteral("onboard");
    // F7 messages within this long of the last show or hide are ignored:
    // a key press and its release arrive together.
    int keyboardGuardMs = 2000;
};

// The remote-input receiver of a cast of the whole desktop: a thread with an
// event loop of its own, started by the constructor and ended by the
// destructor. It connects to the receiver's remote-input port and reads
// 8-byte input messages: byte 0 the type, byte 1 the action or down flag,
// bytes 2-7 the arguments, positions in a 1920 x 1080 space.
//
//   2 touch      action, x (BE), y (BE)
//   3 character  one UTF-16 code unit (BE) in bytes 6-7
//   4 keysym     down flag, X keysym (32-bit BE) in bytes 4-7
//   5 mouse      action, x (BE), y (BE), wheel amount (BE)
//   6 mouse      the same in little-endian
//   7 raw key    down flag, key value (32-bit BE) in bytes 4-7: from 0xFFF
//                on a Windows virtual key + 0xFFF, below it a scan code
//
// Each message is injected into this desktop, or, while the remote-control
// service runs and the extended screen is off, handed unchanged to that
// service over local UDP (ports 51060 and 51050). F7 (keysym 0xFFC4) shows
// or hides the on-screen keyboard; BackSpace by keysym is dropped; raw keys
// are always injected here.
//
// The desktop has no touch injection: the first finger's down, move and up
// are played as the left button's press, motion and release. A button held
// down pauses the cursor stream until it is released.
//
// A receiver that sends faster than its input can be played builds up a
// backlog. Once BacklogMessages or more wait at once, a move followed by a
// move of the same kind is skipped (only the last position counts) and a
// run of wheel steps of one kind is played as one turn; presses, releases,
// clicks and keys are never skipped. The destructor drops whatever still
// waits instead of playing it.
class pointercontrl : public QThread, public IRemoteInput {
    Q_OBJECT
public:
    using Environment = RemoteInputEnvironment;

    static constexpr int MessageSize = 8;
    static constexpr quint16 ForwardPortA = 51060;
    static constexpr quint16 ForwardPortB = 51050;
    static constexpr quint32 KeyboardToggleKeysym = 0xFFC4; // F7
    static constexpr quint32 BackSpaceKeysym = 0xFF08;
    // A wheel turn larger than this (in 120ths of a notch) is cut down to it.
    static constexpr int MaxWheelDelta = 20 * 120;
    // Messages waiting at once from which on moves and wheel steps are merged.
    static constexpr int BacklogMessages = 16;

    explicit pointercontrl(const QString &ip, Environment env = Environment(), QObject *parent = nullptr);
    // Quits the thread's event loop and waits for the thread; input still
    // waiting is dropped.
    ~pointercontrl() override;

    // The casting session's factory (desktop_rtsp::setRemoteInputFactory).
    static std::unique_ptr<IRemoteInput> create(const QString &ip);

    // The cursor sender, or null; called from the session's thread.
    void setDesktopMouse(desktop_mouse *mouse) override;
    void setPaused(bool paused) override;

    QString address() const { return m_ip; }
    desktop_mouse *desktopMouse();
    bool isPaused() const { return m_paused; }
    // Whether the destructor has begun (tests).
    bool isStopping() const { return m_stopping; }
    bool isRemoteServiceRunning() const { return m_serviceRunning; }

    // A key of the keysym table: a Windows virtual key and whether it is one
    // of the extended keys (the right-hand Control, the arrow block, ...).
    struct KeyRow {
        quint8 vk = 0;
        bool extended = false;
    };
    // The X keysym that plays a key of the table on this desktop.
    static quint32 keysymForKeyRow(const KeyRow &row);

    // A message position (1920 x 1080 space) as a pixel of target, the
    // primary screen or the virtual monitor, relative to the primary's
    // top-left: scaled with rounding and kept inside target.
    static QPoint mapPosition(int x, int y, const QRect &target);

protected:
    void run() override;

private slots:
    void dataReceived2();

private:
    // Windows mouse_event flags, the form the mouse actions are given in.
    enum MouseFlag {
        MouseMove = 0x0001,
        LeftDown = 0x0002,
        LeftUp = 0x0004,
        RightDown = 0x0008,
        RightUp = 0x0010,
        MiddleDown = 0x0020,
        MiddleUp = 0x0040,
        MouseWheel = 0x0800,
    };

    void handleBatch(const uchar *data, int count);
    void handleMessage(const uchar *msg, bool extendScreen, qint64 extraWheel);
    void injectMessage(const uchar *msg, bool extendScreen, qint64 extraWheel);
    void forwardMessage(const uchar *msg);
    QRect targetRect(bool extendScreen);
    void injectTouch(int action, const QPoint &pos);
    void injectMouse(int flags, const QPoint &pos, int wheel);
    void injectKeysym(quint32 keysym, bool down);
    void injectRawKey(quint32 value, bool down);
    void toggleOnScreenKeyboard();

    void buildKeyTable();

    QString m_ip;
    Environment m_env;
    QHash<quint32, KeyRow> m_keys;
    bool m_serviceRunning = false;
    plat::OnScreenKeyboard m_keyboard;

    // Owned by the thread while it runs.
    std::unique_ptr<plat::input::InputInjector> m_injector;
    QTcpSocket *m_input = nullptr;
    QUdpSocket *m_forward = nullptr;

    // Touch played as the left button: whether the first finger holds it,
    // and whether a second finger is down.
    bool m_touchHeld = false;
    bool m_twoFingers = false;

    // The virtual monitor as last fetched; empty when not known. Fetched
    // again after the desktop changed.
    QRect m_monitor;
    quint64 m_monitorGeneration = 0;

    quint64 m_count = 0;
    quint32 m_lastKeyboardToggle = 0;
    bool m_keyboardToggled = false;

    QMutex m_mutex;
    desktop_mouse *m_mouse = nullptr; // guarded by m_mutex
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_stopping{false};
};
