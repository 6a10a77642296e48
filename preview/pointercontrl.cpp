#include "preview/pointercontrl.h"

#include "core/logger.h"
#include "core/socketporttool.h"
#include "engine/castingsettings.h"
#include "engine/desktop_mouse.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/services.h"

#include <QGuiApplication>
#include <QMutexLocker>
#include <QScreen>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <exception>
#include <mutex>

std::atomic<bool> gTouchAble{true};

namespace {

// Windows virtual-key codes of the keysym table.
enum : quint8 {
    VK_CANCEL = 0x03, VK_BACK = 0x08, VK_TAB = 0x09, VK_CLEAR = 0x0C, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13, VK_KANA = 0x15,
    VK_KANJI = 0x19, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_SELECT = 0x29, VK_EXECUTE = 0x2B, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
    VK_HELP = 0x2F, VK_LWIN = 0x5B, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
    VK_SEPARATOR = 0x6C, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
    VK_RSHIFT = 0xA1, VK_RMENU = 0xA5,
};

// X keysyms of the keys whose virtual key alone does not tell them apart.
constexpr quint32 XK_KP_Enter = 0xFF8D;
constexpr quint32 XK_Control_R = 0xFFE4;
constexpr quint32 XK_Alt_R = 0xFFEA;

const QString kRemoteService = QStringLiteral("VSystemRemoteService");

// Counts changes of the desktop's monitors (added, removed, resized). A
// cached monitor rectangle taken at an older count is out of date.
std::atomic<quint64> g_desktopGeneration{0};

// Lives on the GUI thread, where the screens send their news.
class DesktopWatch : public QObject {
public:
    explicit DesktopWatch(QGuiApplication *app) : QObject(app)
    {
        const auto changed = [] { ++g_desktopGeneration; };
        connect(app, &QGuiApplication::screenAdded, this, [this, changed](QScreen *screen) {
            watch(screen);
            changed();
        });
        connect(app, &QGuiApplication::screenRemoved, this, changed);
        connect(app, &QGuiApplication::primaryScreenChanged, this, changed);
        const QList<QScreen *> screens = app->screens();
        for (QScreen *screen : screens)
            watch(screen);
    }

private:
    void watch(QScreen *screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [] { ++g_desktopGeneration; });
    }
};

// Starts watching the desktop once per process, when there is a GUI.
void watchDesktop()
{
    static std::once_flag once;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    std::call_once(once, [app] {
        QMetaObject::invokeMethod(app, [app] { new DesktopWatch(app); }, Qt::QueuedConnection);
    });
}

} // namespace

pointercontrl::pointercontrl(const QString &ip, Environment env, QObject *parent)
    : QThread(parent)
    , m_ip(ip)
    , m_env(std::move(env))
    , m_keyboard(m_env.keyboardProgram)
{
    buildKeyTable();
    if (!m_env.makeInjector)
        m_env.makeInjector = [] { return plat::input::createInputInjector(); };
    if (!m_env.virtualMonitor) {
        m_env.virtualMonitor = [] {
            int width = 0, height = 0, x = 0, y = 0;
            getVirtualMonitorGeometry(width, height, x, y);
            return QRect(x, y, width, height);
        };
    }
    if (!m_env.remoteServiceRunning)
        m_env.remoteServiceRunning = [] { return plat::service::isRunning(kRemoteService); };
    LOG_INFO() << "pointercontrl: no touch injection on this desktop; the first finger plays the left button";
    // Asked before the thread starts, so that no message is handled before
    // the answer is known.
    m_serviceRunning = m_env.remoteServiceRunning();
    LOG_INFO() << "RemoteControlService is running..." << (m_serviceRunning ? "true" : "false");
    watchDesktop();
    start();
}

std::unique_ptr<IRemoteInput> pointercontrl::create(const QString &ip)
{
    return std::make_unique<pointercontrl>(ip);
}

pointercontrl::~pointercontrl()
{
    // The message loop looks at this before every message.
    m_stopping = true;
    quit();
    wait();
    LOG_INFO() << "pointercontrl::~pointercontrl";
}

void pointercontrl::setDesktopMouse(desktop_mouse *mouse)
{
    QMutexLocker lock(&m_mutex);
    m_mouse = mouse;
}

desktop_mouse *pointercontrl::desktopMouse()
{
    QMutexLocker lock(&m_mutex);
    return m_mouse;
}

void pointercontrl::setPaused(bool paused)
{
    m_paused = paused;
}

void pointercontrl::run()
{
    LOG_INFO() << "pointcontrl run ....";
    try {
        m_injector = m_env.makeInjector();
        QUdpSocket forward;
        QTcpSocket input;
        // A receiver that sends faster than its input can be played waits
        // (TCP flow control) instead of filling memory.
        input.setReadBufferSize(64 * 1024);
        m_forward = &forward;
        m_input = &input;
        connect(&input, &QTcpSocket::connected, &input, [&input] {
            input.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            input.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        });
        // Direct: the socket's signals come on this thread, where the
        // messages are handled.
        connect(&input, &QTcpSocket::readyRead, this, &pointercontrl::dataReceived2, Qt::DirectConnection);
        input.connectToHost(m_ip, quint16(socketPortTool::instance()->getRemoteControlPort()));
        exec();
        input.close();
    } catch (const std::exception &e) {
        LOG_ERROR() << "pointercontrl::run" << e.what();
    } catch (...) {
        LOG_ERROR() << "pointercontrl::run failed";
    }
    m_input = nullptr;
    m_forward = nullptr;
    // Releases whatever the receiver left pressed.
    m_injector.reset();
}

void pointercontrl::dataReceived2()
{
    try {
        // A partial message stays in the socket until the rest arrives.
        while (!m_stopping && m_input->bytesAvailable() >= MessageSize) {
            const QByteArray batch = m_input->read(m_input->bytesAvailable() / MessageSize * MessageSize);
            if (batch.size() < MessageSize)
                break;
            handleBatch(reinterpret_cast<const uchar *>(batch.constData()), batch.size() / MessageSize);
        }
    } catch (const std::exception &e) {
        LOG_ERROR() << "dataReceived2 error" << e.what();
    } catch (...) {
        LOG_ERROR() << "dataReceived2 error";
    }
}

namespace {

bool isMove(const uchar *msg)
{
    return (msg[0] == 5 && msg[1] == 3) || (msg[0] == 6 && msg[1] == 2) || (msg[0] == 2 && (msg[1] == 4 || msg[1] == 5));
}

bool isWheel(const uchar *msg)
{
    return (msg[0] == 5 && (msg[1] == 8 || msg[1] == 16)) || (msg[0] == 6 && (msg[1] == 3 || msg[1] == 16));
}

// The turn of a wheel message, in 120ths of a notch.
qint64 wheelDelta(const uchar *msg)
{
    if (msg[0] == 5) {
        const qint64 amount = qFromBigEndian<quint16>(msg + 6);
        return msg[1] == 8 ? amount * 25 : amount * -25;
    }
    const qint64 amount = qFromLittleEndian<quint16>(msg + 6);
    return msg[1] == 3 ? -amount : amount;
}

} // namespace

void pointercontrl::handleBatch(const uchar *data, int count)
{
    // The setting that decides where input goes is read once a batch: a
    // batch is what arrived at one moment.
    const bool extendScreen = readExtendScreenEnable() != 0;
    // Forwarded input goes on unchanged, every message of it.
    const bool merge = count >= BacklogMessages && (extendScreen || !m_serviceRunning);
    qint64 wheel = 0;
    for (int i = 0; i < count; ++i) {
        if (m_stopping) {
            LOG_INFO() << "pointercontrl: stopped;" << count - i << "input messages dropped";
            return;
        }
        const uchar *msg = data + i * MessageSize;
        const uchar *next = msg + MessageSize;
        const bool sameNext = i + 1 < count && next[0] == msg[0] && next[1] == msg[1];
        if (merge && sameNext && isMove(msg))
            continue;
        if (merge && sameNext && isWheel(msg)) {
            // One direction only: the sum is bounded when it is played.
            wheel = qBound<qint64>(-MaxWheelDelta, wheel + wheelDelta(msg), MaxWheelDelta);
            continue;
        }
        handleMessage(msg, extendScreen, wheel);
        wheel = 0;
    }
}

void pointercontrl::handleMessage(const uchar *msg, bool extendScreen, qint64 extraWheel)
{
    if (!gTouchAble) {
        LOG_DEBUG() << "touch event the gTouchAble is false";
        return;
    }
    if (m_paused) {
        LOG_DEBUG() << "touch event have pause mirror";
        return;
    }
    const int type = msg[0];
    if (++m_count % 10 == 0) {
        LOG_DEBUG() << "count " << m_count << "touch event msg.pe.type  :" << type << " button mask " << int(msg[1]);
    }

    if (type == 4) {
        const quint32 keysym = qFromBigEndian<quint32>(msg + 4);
        if (keysym == KeyboardToggleKeysym) {
            toggleOnScreenKeyboard();
            return;
        }
        if (keysym == BackSpaceKeysym)
            return;
    }
    if (type == 7) {
        injectRawKey(qFromBigEndian<quint32>(msg + 4), msg[1] != 0);
        return;
    }
    if (extendScreen || !m_serviceRunning)
        injectMessage(msg, extendScreen, extraWheel);
    else
        forwardMessage(msg);
}

void pointercontrl::forwardMessage(const uchar *msg)
{
    const char *data = reinterpret_cast<const char *>(msg);
    for (quint16 port : {ForwardPortA, ForwardPortB}) {
        m_forward->writeDatagram(data, MessageSize, QHostAddress(QHostAddress::LocalHost), port);
        m_forward->flush();
    }
}

void pointercontrl::injectMessage(const uchar *msg, bool extendScreen, qint64 extraWheel)
{
    const int type = msg[0];
    const int action = msg[1];
    // A wheel message's turn with the merged steps before it, bounded.
    const auto turn = [&] { return int(qBound<qint64>(-MaxWheelDelta, wheelDelta(msg) + extraWheel, MaxWheelDelta)); };
    switch (type) {
    case 2: {
        const QRect target = targetRect(extendScreen);
        if (!target.isEmpty())
            injectTouch(action, mapPosition(qFromBigEndian<quint16>(msg + 2), qFromBigEndian<quint16>(msg + 4), target));
        break;
    }
    case 3:
        m_injector->typeCharacter(char32_t(qFromBigEndian<quint16>(msg + 6)));
        break;
    case 4:
        injectKeysym(qFromBigEndian<quint32>(msg + 4), action != 0);
        break;
    case 5: {
        int flags = 0, wheel = 0;
        switch (action) {
        case 0: flags = MouseMove | LeftUp; break;
        case 1: flags = LeftDown; break;
        case 2: flags = MiddleDown | MiddleUp; break;
        case 3: flags = MouseMove; break;
        case 4: flags = RightDown | RightUp; break;
        case 5: flags = LeftDown | LeftUp; break;
        case 8:
        case 16: flags = MouseWheel; wheel = turn(); break;
        default: return;
        }
        const QRect target = targetRect(extendScreen);
        if (!target.isEmpty())
            injectMouse(flags, mapPosition(qFromBigEndian<quint16>(msg + 2), qFromBigEndian<quint16>(msg + 4), target), wheel);
        break;
    }
    case 6: {
        int flags = 0, wheel = 0;
        switch (action) {
        case 0: flags = MouseMove | LeftDown; break;
        case 1: flags = MouseMove | LeftUp; break;
        case 2: flags = MouseMove; break;
        case 3:
        case 16: flags = MouseMove | MouseWheel; wheel = turn(); break;
        case 4: flags = MouseMove | RightDown; break;
        case 8: flags = MouseMove | RightUp; break;
        default: return;
        }
        const QRect target = targetRect(extendScreen);
        if (!target.isEmpty())
            injectMouse(flags, mapPosition(qFromLittleEndian<quint16>(msg + 2), qFromLittleEndian<quint16>(msg + 4), target), wheel);
        break;
    }
    default:
        break;
    }
}

QRect pointercontrl::targetRect(bool extendScreen)
{
    if (extendScreen) {
        const quint64 generation = g_desktopGeneration;
        if (generation != m_monitorGeneration) {
            if (!m_monitor.isEmpty()) {
                LOG_INFO() << "pointercontrl: the desktop changed; the virtual monitor is looked up again";
            }
            m_monitor = QRect();
            m_monitorGeneration = generation;
        }
        if (m_monitor.isEmpty())
            m_monitor = m_env.virtualMonitor();
        // Without a virtual monitor the positions go to the primary screen
        // (rather than all onto its corner).
        if (!m_monitor.isEmpty())
            return m_monitor;
    }
    return plat::primaryRect();
}

QPoint pointercontrl::mapPosition(int x, int y, const QRect &target)
{
    // The division in single precision and the half added in double
    // precision, so that every position lands on the same pixel as it
    // always did.
    const int px = int(double(float(x * target.width()) / 1920.0f) + 0.5);
    const int py = int(double(float(y * target.height()) / 1080.0f) + 0.5);
    // Positions beyond the 1920 x 1080 space stay on the target's edge.
    return QPoint(target.left() + qMin(px, target.width() - 1), target.top() + qMin(py, target.height() - 1));
}

void pointercontrl::injectTouch(int action, const QPoint &pos)
{
    switch (action) {
    case 0: // finger 1 down: whatever is down is lifted first
        if (m_touchHeld)
            injectMouse(LeftUp, pos, 0);
        m_twoFingers = false;
        injectMouse(MouseMove | LeftDown, pos, 0);
        m_touchHeld = true;
        break;
    case 4: // finger 1 moves; a gesture of two fingers has no pointer form
        if (!m_twoFingers)
            injectMouse(MouseMove, pos, 0);
        break;
    case 1: // finger 1 up
        m_twoFingers = false;
        if (m_touchHeld)
            injectMouse(LeftUp, pos, 0);
        m_touchHeld = false;
        break;
    case 2: // finger 2 down: the first keeps the button until both are up
        m_twoFingers = true;
        break;
    case 3: // both up; two-finger mode lasts until finger 1 goes down or up again
        if (m_touchHeld)
            injectMouse(LeftUp, pos, 0);
        m_touchHeld = false;
        break;
    default: // 5: finger 2 moves
        break;
    }
}

void pointercontrl::injectMouse(int flags, const QPoint &pos, int wheel)
{
    // A button held down on the receiver pauses the cursor stream until it
    // is released: the receiver draws the drag itself.
    const bool anyDown = flags & (LeftDown | RightDown | MiddleDown);
    const bool anyUp = flags & (LeftUp | RightUp | MiddleUp);
    if (anyDown || anyUp) {
        QMutexLocker lock(&m_mutex);
        if (m_mouse && anyDown)
            m_mouse->pauseSendMouse(true);
        if (m_mouse && anyUp)
            m_mouse->pauseSendMouse(false);
    }
    using plat::input::Button;
    // In the order one mouse event applies its parts: motion, buttons, wheel.
    static const struct {
        int flag;
        Button button;
        bool down;
    } kButtons[] = {
        {LeftDown, Button::Left, true},     {LeftUp, Button::Left, false},
        {RightDown, Button::Right, true},   {RightUp, Button::Right, false},
        {MiddleDown, Button::Middle, true}, {MiddleUp, Button::Middle, false},
    };
    if (flags & MouseMove)
        m_injector->moveTo(pos);
    for (const auto &b : kButtons) {
        if (flags & b.flag)
            m_injector->button(b.button, b.down);
    }
    if (flags & MouseWheel)
        m_injector->wheel(qBound(-MaxWheelDelta, wheel, MaxWheelDelta));
}

void pointercontrl::injectKeysym(quint32 keysym, bool down)
{
    // Printable Latin-1: the key that carries the character, without Shift
    // (a receiver sends Shift as a key of its own).
    if ((keysym >= 32 && keysym <= 126) || (keysym >= 160 && keysym <= 255)) {
        m_injector->keysym(keysym, down);
        return;
    }
    const auto row = m_keys.constFind(keysym);
    if (row == m_keys.constEnd())
        return;
    if (const quint32 key = keysymForKeyRow(*row))
        m_injector->keysym(key, down);
}

void pointercontrl::injectRawKey(quint32 value, bool down)
{
    if (value >= 0xFFF) {
        m_injector->virtualKey(int((value - 0xFFF) & 0xFF), down);
        return;
    }
    // A set-1 scan code; the direction comes from the message, not from the
    // code's break bit.
    m_injector->scanCode(value & 0xFF, down);
}

void pointercontrl::toggleOnScreenKeyboard()
{
    LOG_INFO() << "Show os keyboard.";
    if (m_keyboardToggled && plat::tickCountMs() - m_lastKeyboardToggle <= quint32(m_env.keyboardGuardMs)) {
        LOG_INFO() << "pointercontrl: the on-screen keyboard was just shown or hidden";
        return;
    }
    if (m_keyboard.isRunning()) {
        m_keyboard.stop();
    } else if (!m_keyboard.start()) {
        LOG_WARN() << "openOSKeyboard failed:" << m_env.keyboardProgram;
    }
    m_keyboardToggled = true;
    m_lastKeyboardToggle = plat::tickCountMs();
}

quint32 pointercontrl::keysymForKeyRow(const KeyRow &row)
{
    if (row.extended) {
        switch (row.vk) {
        case VK_RETURN: return XK_KP_Enter;
        case VK_CONTROL: return XK_Control_R;
        case VK_MENU: return XK_Alt_R;
        default: break;
        }
    }
    return plat::input::keysymForVirtualKey(row.vk);
}

void pointercontrl::buildKeyTable()
{
    const auto add = [this](quint32 keysym, quint8 vk, bool extended = false) {
        m_keys.insert(keysym, KeyRow{vk, extended});
    };
    add(0xFF08, VK_BACK);
    add(0xFF09, VK_TAB);
    add(0xFF0B, VK_CLEAR);
    add(0xFF0D, VK_RETURN);
    add(0xFF13, VK_PAUSE);
    add(0xFF1B, VK_ESCAPE);
    add(0xFF21, VK_KANJI);
    add(0xFF2E, VK_KANA);
    // Home, Left, Up, Right, Down, Prior, Next, End
    const quint8 arrows[] = {VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_PRIOR, VK_NEXT, VK_END};
    for (quint32 i = 0; i < 8; ++i)
        add(0xFF50 + i, arrows[i], true);
    add(0xFF60, VK_SELECT);
    add(0xFF61, VK_SNAPSHOT);
    add(0xFF62, VK_EXECUTE);
    add(0xFF63, VK_INSERT, true);
    add(0xFF6A, VK_HELP);
    add(0xFF6B, VK_CANCEL, true);
    add(0xFF80, VK_SPACE);
    add(0xFF89, VK_TAB);
    add(0xFF8D, VK_RETURN, true);
    for (quint32 i = 0; i < 4; ++i) // KP_F1 to KP_F4
        add(0xFF91 + i, quint8(VK_F1 + i));
    // KP_Home, KP_Left, KP_Up, KP_Right, KP_Down, KP_Prior, KP_Next, KP_End
    const quint8 keypad[] = {VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_PRIOR, VK_NEXT, VK_END};
    for (quint32 i = 0; i < 8; ++i)
        add(0xFF95 + i, keypad[i]);
    add(0xFF9D, VK_CLEAR);
    add(0xFF9E, VK_INSERT);
    add(0xFF9F, VK_DELETE);
    const quint8 operators[] = {VK_MULTIPLY, VK_ADD, VK_SEPARATOR, VK_SUBTRACT, VK_DECIMAL, VK_DIVIDE};
    for (quint32 i = 0; i < 6; ++i)
        add(0xFFAA + i, operators[i], operators[i] == VK_DIVIDE);
    for (quint32 i = 0; i < 10; ++i) // KP_0 to KP_9
        add(0xFFB0 + i, quint8(VK_NUMPAD0 + i));
    for (quint32 i = 0; i < 24; ++i) // F1 to F24
        add(0xFFBE + i, quint8(VK_F1 + i));
    add(0xFFE1, VK_SHIFT);
    add(0xFFE2, VK_RSHIFT);
    add(0xFFE3, VK_CONTROL);
    add(0xFFE4, VK_CONTROL, true);
    add(0xFFE9, VK_MENU);
    add(0xFFEA, VK_RMENU, true);
    add(0xFFEB, VK_LWIN);
    add(0xFFFF, VK_DELETE, true);
}
