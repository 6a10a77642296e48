// The three capture back-ends on the test X server, pixel by pixel: the
// screen grabber, the duplication grabber and the window grabber.

#include "engine/desktop_dccapture.h"
#include "engine/desktop_dxgicapture.h"
#include "engine/desktop_pwcapture.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/framecompare.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

using testenv::XPainter;
using testenv::firstMismatch;
using testenv::pixelAt;

namespace {

constexpr quint32 Red = 0xff0000, Blue = 0x0000ff;

// The expected picture of the screen: the root pattern with the test
// pointer (16 x 16, red left half, blue right half) at top-left `at`.
quint32 screenWithPointer(int x, int y, int seed, const QPoint &at)
{
    const QRect pointer(at, QSize(16, 16));
    if (pointer.contains(x, y))
        return x - at.x() < 8 ? Red : Blue;
    return XPainter::pattern(x, y, seed);
}


} // namespace

class TestGrabbers : public QObject {
    Q_OBJECT

private:
    // A server of this test's own: it paints the whole screen and moves the
    // pointer, which must neither meet nor disturb other tests' windows.
    testenv::PrivateXvfb xvfb;
    std::unique_ptr<XPainter> painter;
    QSize screen;

private slots:
    void initTestCase()
    {
        START_PRIVATE_DISPLAY(xvfb);
        QStandardPaths::setTestModeEnabled(true); // no settings file: extended screen off
        painter = std::make_unique<XPainter>();
        QVERIFY(painter->isOpen());
        screen = painter->screenSize();
        QVERIFY(painter->setRootCursor(16, Red, Blue, QPoint(4, 6)));
    }

    void cleanupTestCase()
    {
        painter.reset();
        plat::closeThreadConnection();
    }

    void screenGrabberDrawsThePointerWithoutItsHotSpot_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::newRow("middle") << QPoint(300, 200);
        QTest::newRow("origin") << QPoint(0, 0);
        QTest::newRow("bottom-right corner, clipped") << QPoint(screen.width() - 5, screen.height() - 3);
    }
    void screenGrabberDrawsThePointerWithoutItsHotSpot()
    {
        QFETCH(QPoint, pointer);
        painter->paintRoot(1);
        QVERIFY(painter->movePointer(pointer));
        desktop_dccapture capture(plat::desktopWindow());
        QCOMPARE(capture.dataSize(), screen.width() * screen.height() * 4);
        QCOMPARE(capture.origin(), QPoint(0, 0));
        uchar *frame = capture.grab();
        QVERIFY(frame);
        QCOMPARE(frame, capture.data());
        QString bad = firstMismatch(frame, screen.width(), screen.height(),
                                    [&](int x, int y) { return screenWithPointer(x, y, 1, pointer); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        capture.setDrawCursor(false);
        frame = capture.grab();
        bad = firstMismatch(frame, screen.width(), screen.height(),
                            [](int x, int y) { return XPainter::pattern(x, y, 1); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    void screenGrabberOfAWindowNeverDrawsThePointerNorOverruns()
    {
        painter->fillRoot(0);
        const quint64 window = painter->createWindow(QRect(100, 100, 200, 150), 4);
        QVERIFY(painter->movePointer(QPoint(150, 150)));
        desktop_dccapture capture(window);
        QCOMPARE(capture.dataSize(), 200 * 150 * 4);
        uchar *frame = capture.grab();
        QVERIFY(frame);
        QString bad = firstMismatch(frame, 200, 150, [](int x, int y) { return XPainter::pattern(x, y, 4); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // The window grows: the buffer keeps its size and is never overrun.
        painter->moveResizeWindow(window, QRect(100, 100, 500, 400));
        frame = capture.grab();
        QVERIFY(frame);
        QCOMPARE(capture.dataSize(), 200 * 150 * 4);
        bad = firstMismatch(frame, 200, 150, [](int x, int y) { return XPainter::pattern(x, y, 4); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        painter->destroyWindow(window);
        QVERIFY(capture.grab()); // the window is gone: the buffer as it was
    }

    void duplicationGrabberFrames()
    {
        painter->paintRoot(2);
        const QPoint pointer(300, 200);
        QVERIFY(painter->movePointer(pointer));
        desktop_dxgicapture capture(plat::desktopWindow());
        QCOMPARE(capture.captureSource(), 1);
        capture.setDrawCursor(true);

        // The first frame is never returned.
        QVERIFY(!capture.grab());
        QCOMPARE(capture.dataSize(), screen.width() * screen.height() * 4);
        const QPoint shapeAt = pointer - QPoint(4, 6); // this grabber places the shape by its hot spot
        QString bad = firstMismatch(capture.data(), screen.width(), screen.height(),
                                    [&](int x, int y) { return screenWithPointer(x, y, 2, shapeAt); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // Nothing changes: after the 200 ms wait the same buffer comes, not null.
        QElapsedTimer clock;
        clock.start();
        uchar *frame = capture.grab();
        const qint64 waited = clock.elapsed();
        QVERIFY(frame);
        QCOMPARE(frame, capture.data());
        QVERIFY2(waited >= 150, qPrintable(QString::number(waited)));

        // A change comes at once with the new picture.
        painter->fillRootRect(QRect(10, 10, 40, 40), 0x00ff00);
        frame = capture.grab();
        QVERIFY(frame);
        QCOMPARE(pixelAt(frame, screen.width(), 20, 20), quint32(0x00ff00));
        QCOMPARE(pixelAt(frame, screen.width(), shapeAt.x(), shapeAt.y()), Red);

        capture.setDrawCursor(false);
        painter->fillRootRect(QRect(10, 10, 40, 40), 0x0000f0);
        frame = capture.grab();
        QVERIFY(frame);
        QCOMPARE(pixelAt(frame, screen.width(), shapeAt.x(), shapeAt.y()), XPainter::pattern(shapeAt.x(), shapeAt.y(), 2));
    }

    void duplicationGrabberKeepsTheOldShapeForAnOversizedOne()
    {
        painter->paintRoot(3);
        QVERIFY(painter->movePointer(QPoint(400, 300)));
        desktop_dxgicapture capture(plat::desktopWindow(), DxgiTiming{20});
        QVERIFY(!capture.grab());
        if (!painter->setRootCursor(130, 0x00ff00, 0x00ff00, QPoint(10, 10)))
            QSKIP("this X server refuses a 130 x 130 pointer");
        QVERIFY(painter->movePointer(QPoint(500, 350)));
        painter->fillRootRect(QRect(0, 0, 4, 4), 0);
        uchar *frame = capture.grab();
        QVERIFY(frame);
        // The 16 x 16 shape, at the new position less the new hot spot.
        QCOMPARE(pixelAt(frame, screen.width(), 490, 340), Red);
        QCOMPARE(pixelAt(frame, screen.width(), 505, 355), Blue);
        QCOMPARE(pixelAt(frame, screen.width(), 520, 370), XPainter::pattern(520, 370, 3));
        QVERIFY(painter->setRootCursor(16, Red, Blue, QPoint(4, 6)));
    }

    // Both desktop grabbers say when a grab left the buffer as it was; the
    // mirroring loop then hands the encoder an unchanged frame, so a change
    // taken for none would never reach the receiver.
    void grabbersTellAnUnchangedScreen_data()
    {
        QTest::addColumn<bool>("duplication");
        QTest::addColumn<QString>("change");
        QTest::newRow("screen grabber, nothing") << false << "nothing";
        QTest::newRow("screen grabber, painted") << false << "paint";
        QTest::newRow("screen grabber, pointer moved") << false << "move";
        QTest::newRow("screen grabber, pointer shape") << false << "shape";
        QTest::newRow("screen grabber, pointer no longer drawn") << false << "hide";
        QTest::newRow("duplication grabber, nothing") << true << "nothing";
        QTest::newRow("duplication grabber, painted") << true << "paint";
    }
    void grabbersTellAnUnchangedScreen()
    {
        QFETCH(bool, duplication);
        QFETCH(QString, change);
        painter->paintRoot(5);
        QVERIFY(painter->movePointer(QPoint(600, 400)));
        painter->sync();
        std::unique_ptr<IScreenGrabber> grabber;
        if (duplication)
            grabber = std::make_unique<desktop_dxgicapture>(plat::desktopWindow(), DxgiTiming{50});
        else
            grabber = std::make_unique<desktop_dccapture>(plat::desktopWindow());
        grabber->setDrawCursor(true);
        if (!grabber->grab()) // the duplication grabber keeps its first frame back
            QVERIFY(grabber->grab());
        QVERIFY(!grabber->lastGrabUnchanged() || duplication);
        QVERIFY(grabber->grab());
        QVERIFY(grabber->lastGrabUnchanged());

        const int w = screen.width();
        if (change == QLatin1String("paint")) {
            painter->fillRootRect(QRect(10, 10, 40, 40), 0x00ff00);
            painter->sync();
        } else if (change == QLatin1String("move")) {
            QVERIFY(painter->movePointer(QPoint(700, 450)));
        } else if (change == QLatin1String("shape")) {
            QVERIFY(painter->setRootCursor(16, Blue, Red, QPoint(4, 6)));
        } else if (change == QLatin1String("hide")) {
            grabber->setDrawCursor(false);
        }
        const uchar *frame = grabber->grab();
        QVERIFY(frame);
        QCOMPARE(grabber->lastGrabUnchanged(), change == QLatin1String("nothing"));
        if (change == QLatin1String("paint"))
            QCOMPARE(pixelAt(frame, w, 20, 20), quint32(0x00ff00));
        else if (change == QLatin1String("move"))
            QCOMPARE(pixelAt(frame, w, 702, 452), Red);
        else if (change == QLatin1String("shape"))
            QCOMPARE(pixelAt(frame, w, 602, 402), Blue);
        else if (change == QLatin1String("hide"))
            QCOMPARE(pixelAt(frame, w, 602, 402), XPainter::pattern(602, 402, 5));
        // And settled again.
        QVERIFY(grabber->grab());
        QVERIFY(grabber->lastGrabUnchanged());
        QVERIFY(painter->setRootCursor(16, Red, Blue, QPoint(4, 6)));
    }

    void windowGrabberTakesTheCoveredWindowWithoutPointer()
    {
        painter->fillRoot(0);
        const QRect geom(200, 150, 320, 240);
        const quint64 window = painter->createWindow(geom, 6);
        const quint64 cover = painter->createSolidWindow(QRect(300, 200, 400, 300), 0x00ff00);
        QVERIFY(painter->movePointer(QPoint(220, 170))); // over the captured window
        desktop_pwcapture capture(window);
        QCOMPARE(capture.dataSize(), 320 * 240 * 4);
        capture.setDrawCursor(true);
        uchar *frame = capture.grab();
        QVERIFY(frame);
        QString bad = firstMismatch(frame, 320, 240, [](int x, int y) { return XPainter::pattern(x, y, 6); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // Grown since construction: the size stays, nothing written past it.
        painter->moveResizeWindow(window, QRect(200, 150, 640, 480));
        frame = capture.grab();
        QVERIFY(frame);
        QCOMPARE(capture.dataSize(), 320 * 240 * 4);
        bad = firstMismatch(frame, 320, 240, [](int x, int y) { return XPainter::pattern(x, y, 6); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        painter->destroyWindow(window);
        painter->destroyWindow(cover);
        QVERIFY(!capture.grab());
    }
};

QTEST_GUILESS_MAIN(TestGrabbers)
#include "tst_grabbers.moc"
