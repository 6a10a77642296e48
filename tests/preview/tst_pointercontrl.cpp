// The receiver's input on this desktop: 8-byte messages from the receiver
// simulator's input port, through pointercontrl, to a recording injector (or
// to the remote-control service's two local UDP ports), and once for real
// through XTest into a focused line edit, all on an X server of the test's
// own (the pointer moves and the focus changes).

#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "engine/desktop_mouse.h"
#include "platform/onscreenkeyboard.h"
#include "platform/processes.h"
#include "platform/screen.h"
#include "platform/x11threads.h"
#include "preview/pointercontrl.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xvfbmain.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QMutex>
#include <QSemaphore>
#include <QSettings>
#include <QUdpSocket>
#include <QtTest>

#include <X11/Xlib.h>

#include <thread>


using plat::input::Button;

namespace {

// What pointercontrl asked of its injector, one line per call; written on
// the receiver's thread, read on the test's.
struct CallLog {
    // Mutable so that the const reader all() can take the lock too.
    mutable QMutex mutex;
    QStringList calls;

    void add(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls.append(call);
    }
    // Hands out a copy made under the lock, so the test can compare or search it while the
    // receiver's thread goes on appending.
    QStringList all() const
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
    void clear()
    {
        QMutexLocker lock(&mutex);
        calls.clear();
    }
};

// Turns each injection request into one line of text in the shared CallLog and reports success, so
// a test can compare a whole exchange as a list of strings. Numbers of keys and characters are
// written in hex without a prefix, positions and wheel turns in decimal.
class RecordingInjector : public plat::input::InputInjector {
public:
    // With `entered` and `proceed`, the first call signals `entered` and
    // holds the receiver's thread until `proceed` is released.
    explicit RecordingInjector(CallLog &log, QSemaphore *entered = nullptr, QSemaphore *proceed = nullptr)
        : m_log(log), m_entered(entered), m_proceed(proceed)
    {
    }

    bool isAvailable() const override { return true; }
    bool moveTo(const QPoint &pos) override { return add(QStringLiteral("move %1,%2").arg(pos.x()).arg(pos.y())); }
    bool button(Button b, bool down) override
    {
        // A button other than Left or Right is logged as "middle", so a new Button value would
        // need its own name here to be told apart.
        const char *name = b == Button::Left ? "left" : b == Button::Right ? "right" : "middle";
        return add(QStringLiteral("%1 %2").arg(QLatin1String(name), updown(down)));
    }
    bool wheel(int delta) override { return add(QStringLiteral("wheel %1").arg(delta)); }
    bool keysym(quint32 ks, bool down) override { return add(QStringLiteral("keysym %1 %2").arg(ks, 0, 16).arg(updown(down))); }
    bool scanCode(quint32 scan, bool down) override { return add(QStringLiteral("scan %1 %2").arg(scan, 0, 16).arg(updown(down))); }
    bool virtualKey(int vk, bool down) override { return add(QStringLiteral("vk %1 %2").arg(vk, 0, 16).arg(updown(down))); }
    bool typeCharacter(char32_t c) override { return add(QStringLiteral("char %1").arg(uint(c), 0, 16)); }
    // A fixed answer that leaves no line in the log, so the expected lists need not account for
    // this question.
    bool needsShift(quint32) const override { return false; }

private:
    static QString updown(bool down) { return down ? QStringLiteral("down") : QStringLiteral("up"); }
    // Logs first and blocks afterwards: whoever is woken by m_entered already finds the call in
    // the log. stopDropsTheBacklog relies on that order.
    bool add(const QString &call)
    {
        m_log.add(call);
        // Happens once per injector. Clearing m_entered after the wait lets later calls through
        // without stopping. m_proceed is used without a check, so the two semaphores have to be
        // given together.
        if (m_entered) {
            m_entered->release();
            m_proceed->acquire();
            m_entered = nullptr;
        }
        return true;
    }
    // A reference to the test's log, not a copy, so the log has to outlive the receiver that owns
    // this injector.
    CallLog &m_log;
    QSemaphore *m_entered;
    QSemaphore *m_proceed;
};

// Input messages as the simulator's push command describes them.
QJsonObject mouse(int action, int x, int y, int wheel = 0)
{
    // Type 5, with 16-bit fields in big-endian order: mouse(3, 1, 2) goes over the wire as 05 03
    // 0001 0002 0000, as the forwarding row below shows.
    return {{"type", 5}, {"action", action}, {"x", x}, {"y", y}, {"wheel", wheel}};
}
QJsonObject mouseLE(int action, int x, int y, int wheel = 0)
{
    // Type 6 has the fields of type 5 in little-endian order, but its action numbers mean other
    // things: a move is action 2 here and action 3 in type 5, and a left press is 0 here and 1
    // there.
    return {{"type", 6}, {"action", action}, {"x", x}, {"y", y}, {"wheel", wheel}};
}
QJsonObject touch(int action, int x, int y)
{
    return {{"type", 2}, {"action", action}, {"x", x}, {"y", y}};
}
QJsonObject keysym(quint32 ks, bool down = true)
{
    // qint64 because QJsonValue has no constructor for an unsigned 32-bit number; the value stays
    // positive whatever its top bit is.
    return {{"type", 4}, {"down", down ? 1 : 0}, {"keysym", qint64(ks)}};
}
QJsonObject rawKey(quint32 value, bool down = true)
{
    // One field carries two kinds of key. The rows below expect values above 0xFFF to be a virtual
    // key plus 0xFFF (0x1008 is virtual key 9) and small ones such as 0x1E to be a scan code.
    return {{"type", 7}, {"down", down ? 1 : 0}, {"key", qint64(value)}};
}
QJsonObject character(const QString &c)
{
    return {{"type", 3}, {"char", c}};
}
QJsonObject bytes(const QByteArray &hex)
{
    // Sends the bytes as given, which allows half a message, several in one write, or a type that
    // the other helpers do not make.
    return {{"hex", QString::fromLatin1(hex)}};
}

// Ends every batch: a raw key (VK_F24 released) is injected whatever else
// applies, and messages are handled in order, so once it is seen every
// message before it has been handled.
const QJsonObject kMarker = rawKey(0xFFF + 0x87, false);
// Has to match what RecordingInjector::virtualKey writes for kMarker: 0xFFF + 0x87 is sent, 0x87
// is injected, and it is printed in hex. A test's own messages must not produce this line, or the
// wait for the marker would end early.
const QString kMarkerCall = QStringLiteral("vk 87 up");

// Directly to the right of the primary screen, so its pixels run from x = 1920 to x = 3839 and a
// position that landed on the wrong screen shows in the log.
const QRect kMonitorRight(1920, 0, 1920, 1080);

// Called before the receiver is started. The setting lives in a file that outlasts a single test,
// so each test that starts a receiver sets the value it needs instead of relying on what the
// previous one left.
void setExtendScreen(bool on)
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("extend_screen_enable"), on ? 1 : 0);
    settings.sync();
}

} // namespace

// The tests share one simulator, one call log and the two service sockets. Each test that needs a
// receiver gets it from start(), pushes messages through the simulator, waits for their effect and
// ends the connection before the next test, because a push names the service and not a connection.
class TestPointerControl : public QObject {
    Q_OBJECT

private:
    testenv::PrivateDataFolder dataFolder;
    testenv::ReceiverSim sim;
    CallLog log;
    // The remote-control service's two ports.
    QUdpSocket serviceA, serviceB;
    // The datagrams in hex, in order of arrival. They are filled by the sockets' readyRead on the
    // test's own thread, so they need no lock but grow only while events are processed or
    // collect() is called directly.
    QStringList forwardedA, forwardedB;
    // The simulator's number for the current connection, -1 when start() saw none. stop() uses it
    // to wait for the end of this connection and not of another.
    int connection = -1;

    // An environment that records instead of injecting and gives fixed answers about the desktop.
    // The default null rectangle stands for "no virtual monitor". The answers are captured by
    // value and stay valid after this function returns, while the injector refers to the test's
    // log.
    RemoteInputEnvironment recording(bool serviceRunning = false, const QRect &monitor = QRect())
    {
        RemoteInputEnvironment env;
        env.makeInjector = [this] { return std::make_unique<RecordingInjector>(log); };
        env.virtualMonitor = [monitor] { return monitor; };
        env.remoteServiceRunning = [serviceRunning] { return serviceRunning; };
        return env;
    }

    // A receiver thread connected to the simulator.
    std::unique_ptr<pointercontrl> start(const RemoteInputEnvironment &env)
    {
        // Emptied before the receiver exists, since its thread may write as soon as it is
        // connected.
        log.clear();
        forwardedA.clear();
        forwardedB.clear();
        // Taken before the receiver is created, so a connection made at once is still found and
        // those of earlier tests are not taken for it.
        const int mark = sim.mark();
        auto receiver = std::make_unique<pointercontrl>(QStringLiteral("127.0.0.2"), env);
        const QJsonObject connected =
            sim.waitEvent({{"service", "remote_input"}, {"event", "connected"}}, 20000, mark);
        connection = connected.value("connection").toInt(-1);
        // An empty event means the wait ran out. The receiver is then destroyed on return and the
        // caller sees a null pointer, which the tests check before they go on.
        if (connected.isEmpty())
            return nullptr;
        return receiver;
    }

    // Ends the thread and waits until the simulator saw the connection go,
    // so the next push reaches only the next receiver.
    bool stop(std::unique_ptr<pointercontrl> &receiver)
    {
        // The mark comes before the reset, because the connection may be closed before the
        // destructor has returned.
        const int mark = sim.mark();
        receiver.reset();
        return !sim.waitEvent({{"service", "remote_input"}, {"event", "closed"}, {"connection", connection}}, 20000,
                              mark)
                    .isEmpty();
    }

    // The messages in one write, as a receiver's backlog arrives.
    bool flood(const QJsonArray &messages)
    {
        return sim.command({{"cmd", "push"}, {"service", "remote_input"},
                            {"flood", QJsonObject{{"messages", messages}, {"count", 1}}}})
            .value("ok")
            .toBool();
    }

    // The messages are sent one after another with delayMs between them. True means that the
    // simulator accepted the command, not that the receiver has handled anything yet.
    bool push(const QJsonArray &messages, int delayMs = 0)
    {
        return sim.command({{"cmd", "push"}, {"service", "remote_input"}, {"messages", messages}, {"delay_ms", delayMs}})
            .value("ok")
            .toBool();
    }

    // Pushes the messages and the marker and waits until the marker arrived.
    bool pushAndSettle(QJsonArray messages, int delayMs = 0)
    {
        // The array is taken by value, so the marker is added to this call's copy. The log must
        // not hold a marker from an earlier push, or the wait below ends at once; tests that
        // settle more than once clear the log in between.
        messages.append(kMarker);
        return push(messages, delayMs)
            && testenv::processEventsUntil([this] { return log.all().contains(kMarkerCall); }, 20000);
    }

    // Reads until nothing is pending, because QUdpSocket does not emit readyRead again for new
    // datagrams while one is left unread.
    static void collect(QUdpSocket &socket, QStringList &into)
    {
        while (socket.hasPendingDatagrams()) {
            // Sized to the waiting datagram, since readDatagram discards what does not fit. A
            // forwarded message that was too long would therefore show in the comparison.
            QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
            socket.readDatagram(datagram.data(), datagram.size());
            into.append(QString::fromLatin1(datagram.toHex()));
        }
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(dataFolder.install());
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // The simulator's port is known only once it has started, and this has to be set before
        // the first receiver is made, which connects to it.
        socketPortTool::instance()->setRemoteControlPort(sim.port(QStringLiteral("remote_input")));
        // The two forward ports are fixed numbers, so binding fails if something else in this
        // network holds them. They are bound before any receiver runs, as a datagram sent to an
        // unbound port would be lost.
        QVERIFY(serviceA.bind(QHostAddress::LocalHost, pointercontrl::ForwardPortA));
        QVERIFY(serviceB.bind(QHostAddress::LocalHost, pointercontrl::ForwardPortB));
        connect(&serviceA, &QUdpSocket::readyRead, this, [this] { collect(serviceA, forwardedA); });
        connect(&serviceB, &QUdpSocket::readyRead, this, [this] { collect(serviceB, forwardedB); });
        // The expected positions in the tables are worked out for a primary screen of this size at
        // the origin.
        QCOMPARE(plat::primaryRect(), QRect(0, 0, 1920, 1080));
    }

    void cleanupTestCase()
    {
        // The X server stops after the tests: this thread's query connection goes first.
        plat::closeThreadConnection();
        // Checked once at the end and so covers what the simulator noted during all the tests.
        QVERIFY(sim.violations().isEmpty());
    }

    // Message positions are on a grid of 1920 by 1080 that is scaled to the target and moved to
    // its origin. For the portrait monitor, x is 960 * 1080 / 1920 = 540, plus the left edge -1080
    // gives -540, and y is 540 * 1920 / 1080 = 960.
    void positionsMapOntoTheTarget_data()
    {
        QTest::addColumn<QPoint>("message");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QPoint>("pixel");
        QTest::newRow("centre of the primary") << QPoint(960, 540) << QRect(0, 0, 1920, 1080) << QPoint(960, 540);
        QTest::newRow("virtual monitor's corner") << QPoint(0, 0) << kMonitorRight << QPoint(1920, 0);
        // 1919 * 2560 / 1920 is 2558.67 and 1079 * 1440 / 1080 is 1438.67; cutting off the
        // fraction would never reach the last column and row.
        QTest::newRow("larger screen rounds") << QPoint(1919, 1079) << QRect(0, 0, 2560, 1440) << QPoint(2559, 1439);
        QTest::newRow("smaller screen rounds up") << QPoint(1, 1) << QRect(0, 0, 1366, 768) << QPoint(1, 1);
        // 3 * 960 / 1920 is exactly 1.5, which pins down the direction in which a half is rounded.
        QTest::newRow("half a pixel rounds up") << QPoint(3, 3) << QRect(0, 0, 960, 540) << QPoint(2, 2);
        QTest::newRow("portrait monitor on the left") << QPoint(960, 540) << QRect(-1080, 0, 1080, 1920)
                                                      << QPoint(-540, 960);
        // 1920 would map to 1920 + 1920 = 3840, one pixel past the monitor, so the last pixel,
        // 3839, is expected.
        QTest::newRow("the far edge stays on the target") << QPoint(1920, 1080) << kMonitorRight << QPoint(3839, 1079);
        QTest::newRow("out of range stays on the target") << QPoint(65535, 65535) << QRect(0, 0, 1920, 1080)
                                                          << QPoint(1919, 1079);
    }
    void positionsMapOntoTheTarget()
    {
        QFETCH(QPoint, message);
        QFETCH(QRect, target);
        QFETCH(QPoint, pixel);
        QCOMPARE(pointercontrl::mapPosition(message.x(), message.y(), target), pixel);
    }

    // The first three columns set up the receiver's surroundings, the next two what is sent and
    // how fast, and the last two what has to come out at the injector and at the service's ports.
    // The marker is left out of the calls; the test adds it.
    void messagesReachTheDesktop_data()
    {
        QTest::addColumn<bool>("extend");
        QTest::addColumn<QRect>("monitor");
        QTest::addColumn<bool>("service");
        QTest::addColumn<QJsonArray>("messages");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("forwarded");

        const QRect none;
        // The virtual monitor exists, but the extended screen is off, so positions go to the
        // primary.
        QTest::newRow("move on the primary")
            << false << kMonitorRight << false << QJsonArray{mouse(3, 960, 540), mouse(3, 65535, 0)} << 0
            << QStringList{"move 960,540", "move 1919,0"} << QStringList();
        QTest::newRow("move on the virtual monitor")
            << true << kMonitorRight << false << QJsonArray{mouse(3, 0, 0), mouseLE(2, 1919, 1079)} << 0
            << QStringList{"move 1920,0", "move 3839,1079"} << QStringList();
        // With a null rectangle for the monitor, the primary screen is the fallback even though
        // the setting is on.
        QTest::newRow("extended screen without a virtual monitor")
            << true << none << false << QJsonArray{mouse(3, 960, 540)} << 0 << QStringList{"move 960,540"}
            << QStringList();
        // 8 + 8 + 3 bytes, then the last 5: the first two are handled at
        // once, the third when it is whole.
        QTest::newRow("two in one segment and a partial one")
            << false << none << false
            << QJsonArray{bytes("0503000a00140000" "0503001e00280000" "040100"), bytes("0000000061")} << 200
            << QStringList{"move 10,20", "move 30,40", "keysym 61 down"} << QStringList();
        // A press (1) does not move the pointer, while a release (0) does. Actions 5, 4 and 2 are
        // whole clicks. A wheel step counts 25, down for action 16: 2 gives 50, 3 gives -75, and
        // 65535 is held at 2400. Action 9 has no effect.
        QTest::newRow("mouse buttons and wheel, big-endian")
            << false << none << false
            << QJsonArray{mouse(1, 5, 5), mouse(0, 10, 10), mouse(5, 0, 0), mouse(4, 0, 0), mouse(2, 0, 0),
                          mouse(8, 0, 0, 2), mouse(16, 0, 0, 3), mouse(8, 0, 0, 65535), mouse(9, 1, 1)}
            << 0
            << QStringList{"left down", "move 10,10", "left up", "left down", "left up", "right down", "right up",
                           "middle down", "middle up", "wheel 50", "wheel -75", "wheel 2400"}
            << QStringList();
        // Here presses, releases and wheel turns move the pointer first. The wheel value is used
        // as it is, without the factor of 25, and action 3 reverses its sign: 120 becomes -120.
        // The last message, action 5, has no effect.
        QTest::newRow("mouse, little-endian")
            << false << none << false
            << QJsonArray{mouseLE(0, 100, 200), mouseLE(1, 101, 201), mouseLE(4, 5, 6), mouseLE(8, 5, 6),
                          mouseLE(3, 7, 8, 120), mouseLE(16, 7, 8, 240), mouseLE(5, 1, 1)}
            << 0
            << QStringList{"move 100,200", "left down", "move 101,201", "left up", "move 5,6", "right down",
                           "move 5,6", "right up", "move 7,8", "wheel -120", "move 7,8", "wheel 240"}
            << QStringList();
        QTest::newRow("keysym 'A' is the A key without Shift")
            << false << none << false << QJsonArray{keysym(0x41), keysym(0x41, false), keysym(0xE9)} << 0
            << QStringList{"keysym 41 down", "keysym 41 up", "keysym e9 down"} << QStringList();
        // Sixteen keysyms go in and thirteen come out. Four are replaced by another (ff95 by ff50,
        // ff91 by ffbe, ff80 by 20, ff9d by ff0b), and the last three, ff08, 1234 and fe03, are
        // expected to inject nothing.
        QTest::newRow("keysyms through the key table")
            << false << none << false
            << QJsonArray{keysym(0xFF0D), keysym(0xFF8D), keysym(0xFFE4), keysym(0xFF95), keysym(0xFF91),
                          keysym(0xFF80), keysym(0xFF9D), keysym(0xFF6B), keysym(0xFFAF), keysym(0xFFEA),
                          keysym(0xFFE2), keysym(0xFFFF), keysym(0xFFD5, false), keysym(0xFF08), keysym(0x1234),
                          keysym(0xFE03)}
            << 0
            << QStringList{"keysym ff0d down", "keysym ff8d down", "keysym ffe4 down", "keysym ff50 down",
                           "keysym ffbe down", "keysym 20 down", "keysym ff0b down", "keysym ff6b down",
                           "keysym ffaf down", "keysym ffea down", "keysym ffe2 down", "keysym ffff down",
                           "keysym ffd5 up"}
            << QStringList();
        // 0x1008 is above 0xFFF, so it is virtual key 0x1008 - 0xFFF = 9. 0x1E and 0x9E are passed
        // on as scan codes unchanged, the direction coming from the message's own flag.
        QTest::newRow("raw key by virtual key and by scan code")
            << false << none << false << QJsonArray{rawKey(0x1008), rawKey(0x1008, false), rawKey(0x1E), rawKey(0x9E, false)}
            << 0 << QStringList{"vk 9 down", "vk 9 up", "scan 1e down", "scan 9e up"} << QStringList();
        // The second character lies beyond U+FFFF and takes two UTF-16 units, so two calls are
        // expected, the high surrogate first.
        QTest::newRow("characters as UTF-16 units")
            << false << none << false << QJsonArray{character(QStringLiteral("Ж")), character(QStringLiteral("\U0001F600"))}
            << 0 << QStringList{"char 416", "char d83d", "char de00"} << QStringList();
        // A second touch-down without a release in between first lets the button go, then moves
        // and presses again, so presses and releases stay paired. The y of 1080 is held at the
        // last row, 1079.
        QTest::newRow("touch plays the left button")
            << false << none << false
            << QJsonArray{touch(0, 960, 540), touch(4, 0, 1080), touch(1, 0, 1080), touch(0, 10, 10),
                          touch(0, 20, 20), touch(1, 20, 20)}
            << 0
            << QStringList{"move 960,540", "left down", "move 0,1079", "left up", "move 10,10", "left down",
                           "left up", "move 20,20", "left down", "left up"}
            << QStringList();
        // While the second finger is involved, neither its positions nor the first finger's move
        // to 110,110 reach the pointer, and the button is released once. The final move shows that
        // motion works again afterwards.
        QTest::newRow("two fingers: no pointer motion, both up releases")
            << false << none << false
            << QJsonArray{touch(0, 100, 100), touch(2, 300, 300), touch(5, 310, 310), touch(4, 110, 110),
                          touch(3, 110, 110), touch(1, 110, 110), touch(4, 50, 50)}
            << 0 << QStringList{"move 100,100", "left down", "left up", "move 50,50"} << QStringList();
        // The forwarded bytes are the message itself: 960 is 03c0 and 540 is 021c. A message of
        // type 9 is passed on as well, whereas keysym ff08 appears in neither list. The raw key is
        // injected and not forwarded, which is why the marker still works in this row.
        QTest::newRow("service running: forwarded, raw keys still here")
            << false << none << true
            << QJsonArray{touch(0, 960, 540), mouse(3, 1, 2), bytes("0900000000000000"), keysym(0xFF08),
                          rawKey(0x1008)}
            << 0 << QStringList{"vk 9 down"}
            << QStringList{"020003c0021c0000", "0503000100020000", "0900000000000000"};
        // The extended screen takes precedence over a running service: nothing is forwarded and
        // the positions land on the virtual monitor.
        QTest::newRow("service running, extended screen on: injected")
            << true << kMonitorRight << true << QJsonArray{mouse(3, 0, 0), touch(0, 0, 0)} << 0
            << QStringList{"move 1920,0", "move 1920,0", "left down"} << QStringList();
    }
    void messagesReachTheDesktop()
    {
        QFETCH(bool, extend);
        QFETCH(QRect, monitor);
        QFETCH(bool, service);
        QFETCH(QJsonArray, messages);
        QFETCH(int, delayMs);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, forwarded);

        setExtendScreen(extend);
        auto receiver = start(recording(service, monitor));
        QVERIFY(receiver);
        QCOMPARE(receiver->isRemoteServiceRunning(), service);
        QVERIFY(pushAndSettle(messages, delayMs));
        calls.append(kMarkerCall);
        // Compares the complete list, so an extra call or a changed order fails as much as a
        // missing one.
        QCOMPARE(log.all(), calls);
        // The datagrams left before the marker was handled; each goes to
        // both ports, unchanged.
        QVERIFY(testenv::processEventsUntil(
            [&] { return forwardedA.size() >= forwarded.size() && forwardedB.size() >= forwarded.size(); }, 20000));
        // The wait above ends as soon as enough datagrams are there, at once when none are
        // expected. Draining the sockets here brings in surplus ones that have already arrived, so
        // that the comparisons can catch them.
        collect(serviceA, forwardedA);
        collect(serviceB, forwardedB);
        QCOMPARE(forwardedA, forwarded);
        QCOMPARE(forwardedB, forwarded);
        QVERIFY(stop(receiver));
    }

    // The marker cannot be used while input is being dropped, because raw keys are dropped too.
    // The test waits for one log line per message instead.
    void inputDroppedWhileNotAllowedOrPaused()
    {
        setExtendScreen(false);
        auto receiver = start(recording());
        QVERIFY(receiver);
        testenv::LogCapture capture;

        gTouchAble = false;
        QVERIFY(push({mouse(3, 1, 1), rawKey(0x1008)}));
        QVERIFY(testenv::processEventsUntil(
            [&] { return capture.linesWith({"touch event the gTouchAble is false"}).size() == 2; }, 20000));
        // Put back only after both messages were reported as dropped; sooner, the second could
        // still get through. The flag is global and would otherwise affect the tests that follow.
        gTouchAble = true;

        receiver->setPaused(true);
        QVERIFY(push({touch(0, 1, 1), keysym(0x61)}));
        QVERIFY(testenv::processEventsUntil(
            [&] { return capture.linesWith({"touch event have pause mirror"}).size() == 2; }, 20000));
        receiver->setPaused(false);

        // Nothing was queued for later.
        QVERIFY(pushAndSettle({mouse(3, 2, 2)}));
        // Had an earlier message been kept, it would stand ahead of this move.
        QCOMPARE(log.all(), (QStringList{"move 2,2", kMarkerCall}));
        QVERIFY(stop(receiver));
    }

    // A backlog is merged: a run of moves keeps its last position, a run of
    // wheel steps of one kind is one turn (bounded like any); presses,
    // releases and keys all stay, in order.
    void backlogIsMerged()
    {
        setExtendScreen(false);
        auto receiver = start(recording());
        QVERIFY(receiver);
        QJsonArray backlog;
        for (int i = 0; i < 100; ++i)
            backlog.append(mouse(3, i, i));
        // A press ends the run of moves before it: the position 99,99 has to be played first, or
        // the button would go down in the wrong place.
        backlog.append(mouse(1, 0, 0));
        for (int i = 0; i < 100; ++i)
            backlog.append(mouseLE(2, i, 2 * i));
        backlog.append(mouse(0, 7, 7));
        // 50 steps of 25 make a single turn of 1250, still within the bound of 2400.
        for (int i = 0; i < 50; ++i)
            backlog.append(mouse(8, 0, 0, 1));
        // Far beyond the bound even for a single message (1000 * 25), so the merged turn is held
        // at -2400. The other direction also keeps it apart from the run before.
        for (int i = 0; i < 200; ++i)
            backlog.append(mouse(16, 0, 0, 1000));
        // This kind counts its value directly: 3 * 120 = 360, after one move to the position the
        // three share.
        for (int i = 0; i < 3; ++i)
            backlog.append(mouseLE(16, 5, 5, 120));
        for (int i = 0; i < 20; ++i)
            backlog.append(keysym(0x61, i % 2 == 0));
        backlog.append(kMarker);
        // Sent in one write, because messages that trickle in could be handled one by one and
        // leave nothing to merge.
        QVERIFY(flood(backlog));
        QVERIFY(testenv::processEventsUntil([this] { return log.all().contains(kMarkerCall); }, 20000));
        QStringList expected{"move 99,99", "left down", "move 99,198", "move 7,7", "left up", "wheel 1250",
                             "wheel -2400", "move 5,5", "wheel 360"};
        for (int i = 0; i < 10; ++i)
            expected << "keysym 61 down" << "keysym 61 up";
        expected << kMarkerCall;
        QCOMPARE(log.all(), expected);
        QVERIFY(stop(receiver));
    }

    // Stopping drops what still waits: with the first of a thousand keys
    // held up in the injector, the stop plays none of the others.
    void stopDropsTheBacklog()
    {
        setExtendScreen(false);
        // Declared before the receiver, whose injector holds pointers to them, so they are
        // destroyed after it.
        QSemaphore entered, proceed;
        RemoteInputEnvironment env = recording();
        env.makeInjector = [&] { return std::make_unique<RecordingInjector>(log, &entered, &proceed); };
        auto receiver = start(env);
        QVERIFY(receiver);
        QJsonArray keys;
        for (int i = 0; i < 1000; ++i)
            keys.append(keysym(0x61, i % 2 == 0));
        QVERIFY(flood(keys));
        // From here on the receiver's thread stands inside its first injection, with the remaining
        // keys still to be played.
        QVERIFY(entered.tryAcquire(1, 20000));

        const int mark = sim.mark();
        // The unique_ptr is being reset on another thread and must not be read meanwhile. The raw
        // pointer is used only until proceed is released, while the held injection keeps the
        // receiver from finishing.
        pointercontrl *raw = receiver.get();
        // On a thread of its own, because the reset waits for the held injection and this thread
        // is the one that has to release it.
        std::thread stopping([&receiver] { receiver.reset(); });
        const bool asked = testenv::processEventsUntil([raw] { return raw->isStopping(); }, 20000);
        // Released and joined before the result is checked: a failing QVERIFY returns from the
        // function, and destroying a std::thread that was not joined ends the program.
        proceed.release();
        stopping.join();
        QVERIFY(asked);
        QCOMPARE(log.all(), QStringList{"keysym 61 down"});
        QVERIFY(!sim.waitEvent({{"service", "remote_input"}, {"event", "closed"}, {"connection", connection}}, 20000,
                               mark)
                     .isEmpty());
    }

    void heldButtonPausesTheCursorStream()
    {
        setExtendScreen(false);
        // Declared ahead of the receiver, which keeps a pointer to it, so that it is still there
        // when the receiver is destroyed on an early return.
        desktop_mouse cursor(QStringLiteral("127.0.0.2"));
        auto receiver = start(recording());
        QVERIFY(receiver);
        receiver->setDesktopMouse(&cursor);

        // A press holds the stream paused until its release; a click
        // pauses and resumes it at once.
        const QList<QPair<QJsonObject, bool>> steps{
            {mouseLE(0, 5, 5), true}, {mouseLE(1, 5, 5), false}, {touch(0, 5, 5), true},
            {touch(1, 5, 5), false},  {mouse(1, 5, 5), true},    {mouse(5, 5, 5), false},
        };
        for (const auto &step : steps) {
            // Without this the marker of the previous step would satisfy the wait before the new
            // message had been handled.
            log.clear();
            QVERIFY(pushAndSettle({step.first}));
            QCOMPARE(cursor.isPaused(), step.second);
        }

        // Taken back: the receiver no longer touches it.
        receiver->setDesktopMouse(nullptr);
        // The previous step left the stream running, so a press that still reached the cursor
        // would show as paused.
        log.clear();
        QVERIFY(pushAndSettle({mouse(1, 5, 5)}));
        QVERIFY(!cursor.isPaused());
        QVERIFY(stop(receiver));
    }

    void f7TogglesTheOnScreenKeyboard()
    {
        setExtendScreen(false);
        RemoteInputEnvironment env = recording(true);
        // A copy under a name of this run's own: the keyboard is found by
        // its program's name, and another test with the same stand-in (or
        // another run on this machine) is none of this one's business.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        env.keyboardProgram = dir.filePath(QStringLiteral("osk-%1").arg(QCoreApplication::applicationPid()));
        QVERIFY(QFile::copy(QStringLiteral(TAVELO_FAKE_KEYBOARD), env.keyboardProgram));
        // F7 is ignored for this long after the keyboard was toggled, which keeps a press and its
        // release from opening and closing it again.
        env.keyboardGuardMs = 1000;
        // The test's own view of the same program, found by name, to see from outside what the
        // receiver started and to stop it at the end.
        plat::OnScreenKeyboard keyboard(env.keyboardProgram);
        QVERIFY(!keyboard.isRunning());
        auto receiver = start(env);
        QVERIFY(receiver);

        // A press and its release open it once, even with the service running.
        QVERIFY(pushAndSettle({keysym(0xFFC4), keysym(0xFFC4, false)}));
        // F7 is consumed: neither its press nor its release is injected as a key.
        QCOMPARE(log.all(), QStringList{kMarkerCall});
        QCOMPARE(plat::findProcesses(keyboard.processName()).size(), 1);

        // Once the guard has passed, the next F7 closes it.
        bool closed = false;
        // Presses again until the guard lets one through, with at least 50 ms between tries, so it
        // gives up after 20 seconds or more. The loop ends at the first success, as another F7
        // would open the keyboard again.
        for (int i = 0; i < 400 && !closed; ++i) {
            log.clear();
            QVERIFY(pushAndSettle({keysym(0xFFC4), keysym(0xFFC4, false)}));
            closed = !keyboard.isRunning();
            if (!closed)
                testenv::processEventsFor(50);
        }
        QVERIFY(closed);
        QVERIFY(stop(receiver));
        keyboard.stop();
    }

    void realInputReachesTheDesktop()
    {
        setExtendScreen(false);
        QLineEdit edit;
        edit.setGeometry(100, 100, 400, 40);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));

        // The default environment, with the real injector and the real check for the service. The
        // call log stays empty here, so the effects are awaited on the desktop and not through the
        // marker.
        auto receiver = start(RemoteInputEnvironment());
        QVERIFY(receiver);
        // A running service would be sent the pointer and keysym messages, and they would not
        // reach this desktop.
        QVERIFY(!receiver->isRemoteServiceRunning());

        // A separate connection asks the X server itself where the pointer is, independently of
        // Qt's own idea of it.
        Display *dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        const auto pointer = [dpy] {
            Window root = 0, child = 0;
            int x = 0, y = 0, wx = 0, wy = 0;
            unsigned int mask = 0;
            XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
            return QPoint(x, y);
        };
        QVERIFY(push({mouse(3, 960, 540)}));
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QPoint(960, 540), 20000);
        XCloseDisplay(dpy);

        // Keys go to the window that has the focus, so the line edit must be active and focused
        // before the first one is pushed.
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();

        // 'A' by keysym types 'a' (no Shift), then characters the keyboard
        // lacks, and the A key by scan code.
        QVERIFY(push({keysym(0x41), keysym(0x41, false), character(QStringLiteral("Ж")),
                      character(QStringLiteral("\U0001F600")), rawKey(0x1E), rawKey(0x1E, false)}));
        // The literal is split before the final "a" because a hex escape takes in every hex digit
        // that follows, and \x80a would be read as one number.
        QTRY_COMPARE_WITH_TIMEOUT(edit.text(), QString::fromUtf8("aЖ\xf0\x9f\x98\x80" "a"), 20000);
        QVERIFY(stop(receiver));
    }
};

int main(int argc, char **argv)
{
    // Xlib has to be told about threads before its first use in the process, so this comes ahead
    // of anything that opens a display.
    plat::initX11Threads();
    // Pointer moves and focus changes happen on a server of the test's own.
    return testenv::execOnPrivateXvfb<TestPointerControl>(argc, argv, "tst_pointercontrl");
}

#include "tst_pointercontrl.moc"
