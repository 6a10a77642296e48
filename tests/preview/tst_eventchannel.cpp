// The preview's event channel against the receiver simulator's command
// port: every message byte for byte, positions in the 1280 x 720 picture
// space, the move limit per kind, what a full queue drops (never one of a
// press and its release alone, also against a receiver that does not
// read), a stop that still delivers what was queued, a receiver that never
// closes its side, and a receiver that cannot be reached.

#include "preview/desktop_eventhelper.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Box = QStringLiteral("127.0.0.2");

using Action = std::function<void(desktop_eventhelper &, QWidget *reference)>;

QMouseEvent mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    return QMouseEvent(type, pos, pos, pos, button, held, Qt::NoModifier);
}

Action press(QPointF p, Qt::MouseButton b = Qt::LeftButton)
{
    return [=](desktop_eventhelper &h, QWidget *r) {
        QMouseEvent e = mouse(QEvent::MouseButtonPress, p, b);
        h.sendTouchPress(r, &e);
    };
}

Action release(QPointF p, Qt::MouseButton b = Qt::LeftButton)
{
    return [=](desktop_eventhelper &h, QWidget *r) {
        QMouseEvent e = mouse(QEvent::MouseButtonRelease, p, b);
        h.sendTouchRelease(r, &e);
    };
}

quint32 fakeNow = 1000;

// In the bytes a receiver got: the first release that came without its
// press, or press without its release, of touches and of strokes; empty
// when each press has its release.
QString unpairedIn(const QByteArray &bytes)
{
    struct Marker {
        const char *text;
        int kind; // 0 touch, 1 stroke
        bool press;
    };
    const Marker markers[] = {{"MIRRORTOUCHEVENT\r\n0\r\n", 0, true},
                              {"MIRRORTOUCHEVENT\r\n1\r\n", 0, false},
                              {"TOUCHLOGNPRESS\r\n", 0, false},
                              {"PAINT_MSG\r\n0 ", 1, true},
                              {"PAINT_MSG\r\n1 ", 1, false}};
    const char *names[] = {"touch", "stroke"};
    int held[2] = {0, 0};
    for (int at = 0;;) {
        int next = -1;
        const Marker *found = nullptr;
        for (const Marker &m : markers) {
            const int i = bytes.indexOf(m.text, at);
            if (i >= 0 && (next < 0 || i < next)) {
                next = i;
                found = &m;
            }
        }
        if (!found)
            break;
        at = next + 1;
        if (found->press)
            ++held[found->kind];
        else if (held[found->kind]-- == 0)
            return QStringLiteral("a %1 released without its press at byte %2").arg(names[found->kind]).arg(next);
    }
    for (int kind : {0, 1}) {
        if (held[kind] > 0)
            return QStringLiteral("%1 %2 press(es) without a release").arg(held[kind]).arg(names[kind]);
    }
    return QString();
}

// The address of a receiver of the test's own (the simulator's is Box).
const char SlowBox[] = "127.0.0.4";

// A receiver on the command port that reads nothing until asked: what it
// has not read waits in a receive buffer of a few kilobytes, and then in
// the sender's.
class SlowReceiver {
public:
    static constexpr int ReceiveBuffer = 4096;

    ~SlowReceiver()
    {
        for (int fd : m_peers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }

    bool listen(const char *address)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1, small = ReceiveBuffer;
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(desktop_eventhelper::CommandPort);
        // (Set on the listener, the small buffer holds from the connection's start.)
        if (m_listener < 0 || ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0
            || ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small) != 0
            || ::inet_pton(AF_INET, address, &at.sin_addr) != 1
            || ::bind(m_listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 || ::listen(m_listener, 4) != 0)
            return fail("listen");
        return true;
    }

    // The connection read from now on; the earlier ones stay open.
    bool accept(int ms)
    {
        if (!wait(m_listener, ms))
            return fail("no connection");
        m_peer = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (m_peer < 0)
            return fail("accept");
        m_peers.push_back(m_peer);
        return true;
    }

    // Reads the latest connection until what arrived ends with `end`;
    // false once `ms` pass without a byte, or at the connection's end.
    bool readUntil(const QByteArray &end, int ms)
    {
        char chunk[65536];
        while (!received.endsWith(end)) {
            if (!wait(m_peer, ms))
                return fail("nothing more arrived");
            const ssize_t n = ::recv(m_peer, chunk, sizeof chunk, 0);
            if (n <= 0)
                return fail("the connection ended");
            received.append(chunk, int(n));
        }
        return true;
    }

    QByteArray received;
    QString error;

private:
    static bool wait(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }
    bool fail(const char *what)
    {
        error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }

    int m_listener = -1;
    int m_peer = -1;
    std::vector<int> m_peers;
};

void paint(desktop_eventhelper &h, QWidget *canvas, QEvent::Type type, QPointF p)
{
    QMouseEvent e = mouse(type, p);
    if (type == QEvent::MouseButtonPress)
        h.sendPaintPress(canvas, &e);
    else if (type == QEvent::MouseMove)
        h.sendPaintMove(canvas, &e);
    else
        h.sendPaintRelease(canvas, &e);
}

} // namespace

Q_DECLARE_METATYPE(Action)

class TestEventChannel : public QObject {
    Q_OBJECT

    testenv::ReceiverSim sim;
    QWidget window;   // the preview window: 960 x 540
    QWidget canvas;   // a drawing canvas: 640 x 360

    // The bytes of the preview messages the simulator got since `mark`, in order.
    QByteArray received(int mark)
    {
        QByteArray bytes;
        for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "preview"}}, mark))
            bytes += QByteArray::fromHex(e.value("raw").toString().toLatin1());
        return bytes;
    }

    // Runs `action` on a fresh channel, stops it, and returns what arrived.
    QByteArray exchange(const Action &action, QWidget *reference, int expectedSize)
    {
        const int mark = sim.mark();
        desktop_eventhelper helper(Box);
        helper.start();
        action(helper, reference);
        helper.stop();
        // (An unframed last message is complete for the simulator once the
        // connection has closed.)
        testenv::processEventsUntil([&] { sim.sync(); return received(mark).size() >= expectedSize; }, 20000);
        return received(mark);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        window.resize(960, 540);
        canvas.resize(640, 360);
        desktop_eventhelper::setClock([] { return fakeNow; });
    }

    void cleanupTestCase() { sim.stop(); }

    void messages_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<bool>("onCanvas");
        QTest::addColumn<QByteArray>("bytes");
        using H = desktop_eventhelper;
        QTest::newRow("Return key") << Action([](H &h, QWidget *) { h.keySendEvent(66); }) << false
                                    << QByteArray("KEYEVENT\r\n66\r\n\r\n");
        QTest::newRow("Backspace key") << Action([](H &h, QWidget *) { h.keySendEvent(67); }) << false
                                       << QByteArray("KEYEVENT\r\n67\r\n\r\n");
        QTest::newRow("back button") << Action([](H &h, QWidget *) { h.sendMenuKey(4); }) << false
                                     << QByteArray("KEYEVENT\r\n4\r\n");
        QTest::newRow("home button") << Action([](H &h, QWidget *) { h.sendMenuKey(3); }) << false
                                     << QByteArray("KEYEVENT\r\n3\r\n");
        QTest::newRow("typed é: one UTF-16 unit, two UTF-8 bytes")
            << Action([](H &h, QWidget *) { h.sendInputContentEvent(QString::fromUtf8("é")); }) << false
            << QByteArray("CONTENT\r\n1\r\n1 \xc3\xa9\r\n\r\n");
        QTest::newRow("typed text beyond the BMP counts two units")
            << Action([](H &h, QWidget *) { h.sendInputContentEvent(QString::fromUtf8("a\xf0\x9f\x98\x80")); })
            << false << QByteArray("CONTENT\r\n1\r\n3 a\xf0\x9f\x98\x80\r\n\r\n");
        QTest::newRow("press in the middle") << press({480, 270}) << false
                                             << QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{640,360}\r\n");
        QTest::newRow("release at the last pixel") << release({959, 539}) << false
                                                   << QByteArray("MIRRORTOUCHEVENT\r\n1\r\n{1278,718}\r\n");
        QTest::newRow("half pixels round upward") << press({0.5, 539.5}) << false
                                                  << QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{1,720}\r\n");
        QTest::newRow("past the left edge: negative, truncated toward zero")
            << release({-10, 600}) << false << QByteArray("MIRRORTOUCHEVENT\r\n1\r\n{-13,800}\r\n");
        QTest::newRow("right button: a long press")
            << Action([](H &h, QWidget *r) {
                   press({96, 54}, Qt::RightButton)(h, r);
                   release({96, 54}, Qt::RightButton)(h, r);
               })
            << false
            << QByteArray("MIRRORTOUCHEVENT\r\n0\r\n{128,72}\r\nSWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{128,72}\r\n");
        QTest::newRow("pen style: opaque red, 3 pixels")
            << Action([](H &h, QWidget *) { h.sendPenStyle(int(QColor(Qt::red).rgba()), 3); }) << false
            << QByteArray("PEN_STYLE\r\n-65536\r\n3\r\n\r\n");
        QTest::newRow("stroke on the canvas")
            << Action([](H &h, QWidget *r) {
                   QMouseEvent down = mouse(QEvent::MouseButtonPress, {10, 20});
                   QMouseEvent move = mouse(QEvent::MouseMove, {320, 180});
                   QMouseEvent up = mouse(QEvent::MouseButtonRelease, {639, 359});
                   fakeNow += 1000;
                   h.sendPaintPress(r, &down);
                   h.sendPaintMove(r, &move);
                   h.sendPaintRelease(r, &up);
               })
            << true << QByteArray("PAINT_MSG\r\n0 20 40\r\n\r\nPAINT_MSG\r\n2 640 360\r\n\r\nPAINT_MSG\r\n1 1278 718\r\n\r\n");
        QTest::newRow("drawing on") << Action([](H &h, QWidget *) { h.sendDrawMode(true); }) << false
                                    << QByteArray("DRAW\r\n1\r\n\r\n");
        QTest::newRow("drawing off") << Action([](H &h, QWidget *) { h.sendDrawMode(false); }) << false
                                     << QByteArray("DRAW\r\n0\r\n\r\n");
        QTest::newRow("clear") << Action([](H &h, QWidget *) { h.clearDraw(); }) << false
                               << QByteArray("CLEAR\r\ntrue\r\n\r\n");
        QTest::newRow("mirror start") << Action([](H &h, QWidget *) { h.sendStartDeDerivo(); }) << false
                                      << QByteArray("DEDerivoStart\r\n0\r\n");
        // Queued just before the stop: still delivered.
        QTest::newRow("mirror stop") << Action([](H &h, QWidget *) { h.sendStopDeDerivo(); }) << false
                                     << QByteArray("DEDerivoStop\r\n0\r\n");
    }
    void messages()
    {
        QFETCH(Action, action);
        QFETCH(bool, onCanvas);
        QFETCH(QByteArray, bytes);
        const int mark = sim.mark();
        QCOMPARE(exchange(action, onCanvas ? &canvas : &window, bytes.size()), bytes);
        QVERIFY(sim.violations(mark).isEmpty());
    }

    // Moves of one kind less than 16 ms apart: only the first goes; touch
    // and paint moves keep their own clocks.
    void moveLimit()
    {
        const int mark = sim.mark();
        desktop_eventhelper helper(Box);
        helper.start();
        auto touch = [&](int x) {
            QMouseEvent e = mouse(QEvent::MouseMove, {qreal(x), 0});
            helper.sendTouchMove(&window, &e);
        };
        auto paint = [&](int x) {
            QMouseEvent e = mouse(QEvent::MouseMove, {qreal(x), 0});
            helper.sendPaintMove(&canvas, &e);
        };
        fakeNow += 1000;
        touch(3);      // sent
        fakeNow += 1;
        paint(3);      // its own clock: sent
        fakeNow += 9;
        touch(6);      // 10 ms after the last touch move: dropped
        fakeNow += 10;
        touch(9);      // 20 ms: sent
        paint(6);      // 19 ms: sent
        fakeNow += 15;
        paint(9);      // 15 ms: dropped
        fakeNow += 1;
        paint(12);     // 16 ms: sent
        helper.stop();
        const QByteArray expected("MIRRORTOUCHEVENT\r\n2\r\n{4,0}\r\n"
                                  "PAINT_MSG\r\n2 6 0\r\n\r\n"
                                  "MIRRORTOUCHEVENT\r\n2\r\n{12,0}\r\n"
                                  "PAINT_MSG\r\n2 12 0\r\n\r\n"
                                  "PAINT_MSG\r\n2 24 0\r\n\r\n");
        QVERIFY(testenv::processEventsUntil([&] { sim.sync(); return received(mark).size() >= expected.size(); },
                                            20000));
        QCOMPARE(received(mark), expected);
    }

    // Past the bound, a waiting queue gives up its oldest moves and keeps
    // everything else; what goes out keeps its order. Keys alone are never
    // dropped, however many wait.
    void fullQueueDropsMovesFirst()
    {
        const int mark = sim.mark();
        desktop_eventhelper helper(Box); // not started yet: nothing leaves the queue
        auto move = [&](int x) {
            fakeNow += 20;
            QMouseEvent e = mouse(QEvent::MouseMove, {qreal(x), 0});
            helper.sendTouchMove(&window, &e);
        };
        helper.sendStartDeDerivo();
        for (int i = 0; i < 400; ++i)
            move(i);
        press({3, 0})(helper, &window);
        release({3, 0})(helper, &window);
        helper.keySendEvent(66);
        helper.sendDrawMode(true);
        for (int i = 400; i < 700; ++i)
            move(i);
        helper.sendStopDeDerivo();
        QCOMPARE(helper.pendingMessages(), desktop_eventhelper::MaxQueuedMessages);
        QCOMPARE(helper.droppedMessages(), 706 - desktop_eventhelper::MaxQueuedMessages);

        QByteArray expected("DEDerivoStart\r\n0\r\n"
                            "MIRRORTOUCHEVENT\r\n0\r\n{4,0}\r\nMIRRORTOUCHEVENT\r\n1\r\n{4,0}\r\n"
                            "KEYEVENT\r\n66\r\n\r\nDRAW\r\n1\r\n\r\n");
        for (int i = 450; i < 700; ++i) {
            const QPoint p = desktop_eventhelper::pictureSpace(&window, QPointF(i, 0));
            expected += "MIRRORTOUCHEVENT\r\n2\r\n{" + QByteArray::number(p.x()) + ",0}\r\n";
        }
        expected += "DEDerivoStop\r\n0\r\n";
        helper.start();
        helper.stop();
        QVERIFY(testenv::processEventsUntil([&] { sim.sync(); return received(mark).size() >= expected.size(); },
                                            20000));
        QCOMPARE(received(mark), expected);

        desktop_eventhelper keys(Box);
        for (int i = 0; i < 2 * desktop_eventhelper::MaxQueuedMessages; ++i)
            keys.keySendEvent(66);
        QCOMPARE(keys.pendingMessages(), 2 * desktop_eventhelper::MaxQueuedMessages);
        QCOMPARE(keys.droppedMessages(), 0);
    }

    // With only messages that are never dropped waiting beyond the bound,
    // a touch or stroke whose press has not gone out is dropped whole: its
    // press, pen style, moves and release, also those that come after the
    // drop. What reaches the receiver has each press with its release.
    void fullQueueDropsWholePairs()
    {
        const int mark = sim.mark();
        const int bound = desktop_eventhelper::MaxQueuedMessages;
        desktop_eventhelper helper(Box); // not started yet: nothing leaves the queue
        const auto keys = [&](int count) {
            for (int i = 0; i < count; ++i)
                helper.keySendEvent(66);
        };
        // A touch held while the queue fills: withdrawn with the release
        // that comes after it.
        press({1, 1})(helper, &window);
        keys(bound - 1);
        release({1, 1})(helper, &window);
        // A stroke whose press tips the queue over: withdrawn with its pen
        // style; its move and release that follow are dropped.
        helper.sendPenStyle(-65536, 3);
        fakeNow += 1000;
        paint(helper, &canvas, QEvent::MouseButtonPress, {2, 2});
        paint(helper, &canvas, QEvent::MouseMove, {3, 3});
        paint(helper, &canvas, QEvent::MouseButtonRelease, {4, 4});
        // A long press (right button), pressed and released past the bound.
        press({5, 5}, Qt::RightButton)(helper, &window);
        release({5, 5}, Qt::RightButton)(helper, &window);
        const int pending = helper.pendingMessages();
        const int dropped = helper.droppedMessages();
        // Room again: a whole touch goes.
        helper.start();
        QVERIFY(testenv::processEventsUntil([&] { return helper.pendingMessages() == 0; }, 20000));
        press({6, 6})(helper, &window);
        release({6, 6})(helper, &window);
        helper.sendStopDeDerivo();
        helper.stop();
        const QByteArray tail("MIRRORTOUCHEVENT\r\n0\r\n{8,8}\r\nMIRRORTOUCHEVENT\r\n1\r\n{8,8}\r\nDEDerivoStop\r\n0\r\n");
        QVERIFY(testenv::processEventsUntil([&] { sim.sync(); return received(mark).endsWith(tail); }, 20000));
        const QByteArray got = received(mark);
        QCOMPARE(unpairedIn(got), QString());
        QCOMPARE(got, QByteArray("KEYEVENT\r\n66\r\n\r\n").repeated(bound - 1) + tail);
        QCOMPARE(pending, bound - 1);
        QCOMPARE(dropped, 8);
    }

    // A receiver that does not read while a touch and a stroke are held:
    // their presses have gone out, typed text more than the system's
    // buffers can hold stops the channel's writing for good, keys fill the
    // queue to its bound, and then the releases come; they wait and go all
    // the same. Touches and strokes begun while it is full are dropped
    // whole. Once the receiver reads, it has every press with its release,
    // all the text and all the keys.
    void stalledReceiverGetsEveryRelease()
    {
        SlowReceiver receiver;
        QVERIFY2(receiver.listen(SlowBox), qPrintable(receiver.error));
        // What the system can hold of the connection: the largest send
        // buffer TCP lets it grow to, and the receiver's small one.
        QFile limits(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem"));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        const qint64 systemBuffers = limits.readAll().simplified().split(' ').value(2).toLongLong()
            + 16 * SlowReceiver::ReceiveBuffer;
        QVERIFY(systemBuffers > 16 * SlowReceiver::ReceiveBuffer);
        const int bound = desktop_eventhelper::MaxQueuedMessages;

        desktop_eventhelper helper(QString::fromLatin1(SlowBox));
        helper.start();
        QVERIFY2(receiver.accept(20000), qPrintable(receiver.error));
        fakeNow += 1000;
        press({10, 10})(helper, &window);
        helper.sendPenStyle(-65536, 3);
        paint(helper, &canvas, QEvent::MouseButtonPress, {10, 10});
        // Texts of a mebibyte: once the socket holds WriteAheadBytes that
        // the system does not take, the writer takes nothing more.
        const QString text(1 << 20, QLatin1Char('x'));
        const int texts = int((systemBuffers + 2 * desktop_eventhelper::WriteAheadBytes) / text.size()) + 2;
        for (int i = 0; i < texts; ++i)
            helper.sendInputContentEvent(text);
        // The first text taken: the presses before it have gone out.
        QVERIFY(testenv::processEventsUntil([&] { return helper.pendingMessages() < texts; }, 20000));
        for (int i = 0; i < bound; ++i)
            helper.keySendEvent(66);

        paint(helper, &canvas, QEvent::MouseButtonRelease, {20, 20});
        release({20, 20})(helper, &window);
        for (int i = 0; i < 50; ++i) {
            press({30, 30})(helper, &window);
            release({30, 30})(helper, &window);
            press({40, 40}, Qt::RightButton)(helper, &window);
            release({40, 40}, Qt::RightButton)(helper, &window);
            helper.sendPenStyle(-16776961, 5);
            fakeNow += 20;
            paint(helper, &canvas, QEvent::MouseButtonPress, {50, 50});
            paint(helper, &canvas, QEvent::MouseMove, {60, 60});
            paint(helper, &canvas, QEvent::MouseButtonRelease, {70, 70});
        }
        const int dropped = helper.droppedMessages();
        helper.clearDraw(); // the last message

        QVERIFY2(receiver.readUntil("CLEAR\r\ntrue\r\n\r\n", 20000), qPrintable(receiver.error));
        helper.stop();
        const QByteArray &got = receiver.received;
        QCOMPARE(unpairedIn(got), QString());
        QVERIFY(got.contains("MIRRORTOUCHEVENT\r\n0\r\n{13,13}\r\n"));
        QVERIFY(got.contains("MIRRORTOUCHEVENT\r\n1\r\n{26,26}\r\n"));
        QVERIFY(got.contains("PAINT_MSG\r\n0 20 20\r\n\r\n"));
        QVERIFY(got.contains("PAINT_MSG\r\n1 40 40\r\n\r\n"));
        QCOMPARE(got.count("CONTENT\r\n"), texts);
        QCOMPARE(got.count("KEYEVENT\r\n"), bound);
        QCOMPARE(dropped, 50 * 8);
    }

    // A receiver that takes the connection and never reads, and one whose
    // connection is never answered: the stop still returns, once what
    // could go has gone. With a connect wait of an hour and far more
    // queued than the system buffers hold, a stop that waited for either
    // would hang.
    void hostileReceiverDoesNotHoldTheStop_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("logged");
        QTest::newRow("never reads") << "never_read" << "closing with";
        QTest::newRow("never answers the connection") << "unaccepted" << "stopped before the connection";
    }
    void hostileReceiverDoesNotHoldTheStop()
    {
        QFETCH(QString, mode);
        QFETCH(QString, logged);
        const auto setMode = [&](const QString &m) {
            return sim.command({{"cmd", "set"}, {"path", "command.mode"}, {"value", m}}).value("ok").toBool()
                && sim.command({{"cmd", "start_service"}, {"service", "command"}}).value("ok").toBool();
        };
        QVERIFY(setMode(mode));
        const int mark = sim.mark();
        testenv::LogCapture log;
        desktop_eventhelper helper(Box, 3600 * 1000);
        helper.start();
        if (mode == QLatin1String("never_read"))
            QVERIFY(!sim.waitEvent({{"service", "command"}, {"event", "connected"}}, 20000, mark).isEmpty());
        const QString text(1000, QLatin1Char('x'));
        for (int i = 0; i < 20000; ++i)
            helper.sendInputContentEvent(text);
        helper.sendStopDeDerivo();
        helper.stop();
        QVERIFY(!helper.isWorking());
        QCOMPARE(helper.pendingMessages(), 0);
        QVERIFY2(!log.linesWith({logged}).isEmpty(), qPrintable(log.lines().join('\n').right(2000)));
        QVERIFY(setMode(QStringLiteral("normal")));
    }

    // A receiver that reads everything but never closes its side: the
    // stop of a channel, which waits for that close, still ends once its
    // grace is over, and the channel opened next to that receiver, which
    // waits for the earlier one to close, then connects and delivers.
    void receiverThatNeverCloses()
    {
        SlowReceiver receiver;
        QVERIFY2(receiver.listen(SlowBox), qPrintable(receiver.error));
        testenv::LogCapture log;
        desktop_eventhelper first(QString::fromLatin1(SlowBox));
        first.start();
        QVERIFY2(receiver.accept(20000), qPrintable(receiver.error));
        first.sendStopDeDerivo();
        first.requestStop(); // as a closing preview does; its end is waited for elsewhere
        desktop_eventhelper next(QString::fromLatin1(SlowBox));
        next.start();
        next.sendStartDeDerivo();
        QVERIFY2(receiver.readUntil("DEDerivoStop\r\n0\r\n", 20000), qPrintable(receiver.error));
        QVERIFY2(receiver.accept(20000), qPrintable(receiver.error));
        receiver.received.clear();
        QVERIFY2(receiver.readUntil("DEDerivoStart\r\n0\r\n", 20000), qPrintable(receiver.error));
        QVERIFY(first.waitStopped(20000));
        QVERIFY(log.contains(QStringLiteral("the receiver did not close its side")));
    }

    // Nobody listens: the worker ends, nothing is kept from then on.
    void unreachableReceiver()
    {
        testenv::LogCapture log;
        desktop_eventhelper helper(QStringLiteral("127.0.0.3"));
        helper.start();
        QVERIFY(testenv::processEventsUntil([&] { return !helper.isWorking(); }, 20000));
        QVERIFY(log.contains(QStringLiteral("eventHelper Connect 8121 failed!")));
        QVERIFY(log.contains(QStringLiteral("desktop_event thread exit.")));
        for (int i = 0; i < 1000; ++i) {
            fakeNow += 20;
            QMouseEvent e = mouse(QEvent::MouseMove, {qreal(i), 0});
            helper.sendTouchMove(&window, &e);
            helper.sendStartDeDerivo();
        }
        QCOMPARE(helper.pendingMessages(), 0);
        helper.stop();
    }
};

QTEST_MAIN(TestEventChannel)
#include "tst_eventchannel.moc"
