// The preview's event channel against the receiver simulator's command
// port: every message byte for byte, positions in the 1280 x 720 picture
// space, the move limit per kind, a stop that still delivers what was
// queued, and a receiver that cannot be reached.

#include "preview/desktop_eventhelper.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

#include <functional>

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
