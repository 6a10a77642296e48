// The drawing overlay and its canvas: what a stroke sends to the receiver
// (byte for byte, at the simulator's command port), what it draws locally,
// and when the local drawing goes away (2000 ms after a stroke, on a
// resize) while the receiver's stays.

#include "preview/desktop_eventhelper.h"
#include "preview/previewdrawwidget.h"
#include "preview/scribblearea.h"
#include "tests/support/eventwait.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

quint32 fakeNow = 1000;

// Whether every pixel of the canvas holds the cleared value.
bool cleared(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] != ScribbleArea::ClearPixel)
                return false;
    }
    return true;
}

bool red(const QImage &image, QPoint p)
{
    return image.pixel(p) == qRgba(255, 0, 0, 255);
}

} // namespace

class TestAnnotation : public QObject {
    Q_OBJECT

    testenv::ReceiverSim sim;

    QByteArray received(int mark)
    {
        QByteArray bytes;
        for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "preview"}}, mark))
            bytes += QByteArray::fromHex(e.value("raw").toString().toLatin1());
        return bytes;
    }

    // A stroke through the overlay: press, moves 20 ms apart, release.
    void stroke(ScribbleArea *canvas, Qt::MouseButton button, const QList<QPoint> &points)
    {
        QTest::mousePress(canvas, button, Qt::NoModifier, points.first());
        for (int i = 1; i + 1 < points.size(); ++i) {
            fakeNow += 20;
            QMouseEvent move(QEvent::MouseMove, points[i], button, button, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, button, Qt::NoModifier, points.last());
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        desktop_eventhelper::setClock([] { return fakeNow; });
    }

    void cleanupTestCase() { sim.stop(); }

    // Each stroke on a 640 x 360 overlay (so positions double in the
    // receiver's 1280 x 720 picture) and the bytes the receiver gets.
    void strokes_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QList<QPoint>>("points");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a click: pen style, press and release")
            << int(Qt::LeftButton) << QList<QPoint>{{100, 50}, {100, 50}}
            << QByteArray("PEN_STYLE\r\n-65536\r\n3\r\n\r\nPAINT_MSG\r\n0 200 100\r\n\r\nPAINT_MSG\r\n1 200 100\r\n\r\n");
        QTest::newRow("a stroke with two moves")
            << int(Qt::LeftButton) << QList<QPoint>{{10, 10}, {20, 15}, {30, 20}, {40, 25}}
            << QByteArray("PEN_STYLE\r\n-65536\r\n3\r\n\r\nPAINT_MSG\r\n0 20 20\r\n\r\nPAINT_MSG\r\n2 40 30\r\n\r\n"
                          "PAINT_MSG\r\n2 60 40\r\n\r\nPAINT_MSG\r\n1 80 50\r\n\r\n");
        QTest::newRow("right button: nothing") << int(Qt::RightButton) << QList<QPoint>{{10, 10}, {40, 25}}
                                               << QByteArray();
        QTest::newRow("middle button: nothing") << int(Qt::MiddleButton) << QList<QPoint>{{10, 10}, {40, 25}}
                                                << QByteArray();
    }
    void strokes()
    {
        QFETCH(int, button);
        QFETCH(QList<QPoint>, points);
        QFETCH(QByteArray, bytes);
        const int mark = sim.mark();
        PreviewDrawWidget overlay;
        overlay.resize(640, 360);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        {
            desktop_eventhelper helper(QStringLiteral("127.0.0.2"));
            helper.start();
            overlay.setEventHelper(&helper);
            fakeNow += 1000;
            stroke(overlay.canvas(), Qt::MouseButton(button), points);
            helper.sendStopDeDerivo(); // a marker: everything before it has arrived with it
            helper.stop();
            overlay.detachEventHelper();
        }
        const QByteArray marker("DEDerivoStop\r\n0\r\n");
        QVERIFY(testenv::processEventsUntil([&] { sim.sync(); return received(mark).endsWith(marker); }, 20000));
        QCOMPARE(received(mark), bytes + marker);
        QVERIFY(sim.violations(mark).isEmpty());
    }

    // Locally: a click draws a dot; the drawing goes 2000 ms after the
    // stroke's end, with no CLEAR to the receiver; a stroke begun before
    // then keeps the first one until 2000 ms after its own end.
    void localDrawingClears()
    {
        const int mark = sim.mark();
        PreviewDrawWidget overlay;
        overlay.resize(640, 360);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        desktop_eventhelper helper(QStringLiteral("127.0.0.2"));
        helper.start();
        overlay.setEventHelper(&helper);
        ScribbleArea *canvas = overlay.canvas();
        QVERIFY(cleared(canvas->image()));
        QVERIFY(canvas->image().width() >= 640 + 128 && canvas->image().height() >= 360 + 128);

        stroke(canvas, Qt::LeftButton, {{100, 50}, {100, 50}});
        QVERIFY(red(canvas->image(), {100, 50}));
        QVERIFY(canvas->isClearTimerActive());

        // One second later, a second stroke: the first stays.
        QTest::qWait(1000);
        QVERIFY(red(canvas->image(), {100, 50}));
        stroke(canvas, Qt::LeftButton, {{300, 200}, {310, 200}, {320, 200}});
        QElapsedTimer sinceSecond;
        sinceSecond.start();
        QVERIFY(red(canvas->image(), {100, 50}));
        QVERIFY(red(canvas->image(), {310, 200}));
        QVERIFY(testenv::processEventsUntil([&] { return cleared(canvas->image()); }, 20000));
        // The first stroke's own clearing was due a second after the second
        // stroke; it must have waited for the second one's (a coarse timer
        // may fire a little early).
        QVERIFY2(sinceSecond.elapsed() >= 1500, qPrintable(QString::number(sinceSecond.elapsed())));

        helper.stop();
        sim.sync();
        QVERIFY(sim.events({{"service", "command"}, {"event", "preview"}, {"command", "CLEAR"}}, mark).isEmpty());
        QCOMPARE(sim.events({{"service", "command"}, {"event", "preview"}, {"command", "PAINT_MSG"}}, mark).size(), 5);
    }

    // A resize wipes the local drawing; the canvas only ever grows.
    void resizeClears()
    {
        PreviewDrawWidget overlay;
        overlay.resize(640, 360);
        overlay.show();
        QVERIFY(QTest::qWaitForWindowExposed(&overlay));
        ScribbleArea *canvas = overlay.canvas();
        stroke(canvas, Qt::LeftButton, {{100, 50}, {120, 60}});
        QVERIFY(red(canvas->image(), {100, 50}));
        const QSize before = canvas->image().size();
        overlay.resize(600, 300);
        QVERIFY(testenv::processEventsUntil([&] { return cleared(canvas->image()); }, 20000));
        QCOMPARE(canvas->image().size(), before);
        overlay.resize(1000, 700);
        QVERIFY(testenv::processEventsUntil([&] { return canvas->image().width() >= 1128; }, 20000));
        QCOMPARE(canvas->image().size(), QSize(1128, 828));
        QVERIFY(cleared(canvas->image()));

        // Drawing switched off: hidden and wiped.
        stroke(canvas, Qt::LeftButton, {{100, 50}, {120, 60}});
        overlay.hideAndClear();
        QVERIFY(overlay.isHidden());
        QVERIFY(cleared(canvas->image()));
    }
};

QTEST_MAIN(TestAnnotation)
#include "tst_annotation.moc"
