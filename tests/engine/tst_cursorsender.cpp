// The cursor sender against the receiver simulator's cursor port, on an X
// server of the test's own with the pointer moved by XTest; and its pure
// rules (scaling, PNG size limit, header, Windows bitmap forms).

#include "core/datafolder.h"
#include "engine/desktop_mouse.h"
#include "platform/screen.h"
#include "tests/support/eventwait.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <cstring>

using testenv::XPainter;

class TestCursorSender : public QObject {
    Q_OBJECT

private:
    // Declared first and so destroyed last: the server object outlives the painter that draws on
    // it.
    testenv::PrivateXvfb xvfb;
    std::unique_ptr<XPainter> painter;
    testenv::ReceiverSim sim;

    int datagrams()
    {
        return sim.datagrams(QStringLiteral("cursor"));
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        START_PRIVATE_DISPLAY(xvfb);
        // Test mode changes the directories QStandardPaths returns, so it is switched on before
        // settingsIniPath() is first used.
        QStandardPaths::setTestModeEnabled(true);
        // A file left by an aborted run could still hold extend_screen_enable=1, which keeps the
        // sender silent.
        QFile::remove(settingsIniPath());
        painter = std::make_unique<XPainter>();
        QVERIFY(painter->isOpen());
        // The hot spot (8, 8) is the offset behind the live expectations: a pointer at (500, 400)
        // is reported as (492, 392).
        QVERIFY(painter->setRootCursor(16, 0xff0000, 0x0000ff, QPoint(8, 8)));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void cleanupTestCase()
    {
        sim.stop();
        painter.reset();
        plat::closeThreadConnection();
    }

    void pointerReachesTheReceiver()
    {
        QVERIFY(painter->movePointer(QPoint(100, 100)));
        desktop_mouse mouse(QStringLiteral("127.0.0.2"));
        // Taken before the start, so that the very first datagram already counts.
        const int mark = sim.mark();
        mouse.startSendMouse();
        // The hot spot (8, 8) at (100, 100) puts the image's corner at (92, 92).
        const QJsonObject at = sim.waitEvent({{"service", "cursor"}, {"event", "cursor"}, {"x", 92}, {"y", 92}}, 20000, mark);
        QVERIFY(!at.isEmpty());
        QCOMPARE(at.value("shown").toInt(), 1);
        QCOMPARE(at.value("width").toInt(), 16);
        QCOMPARE(at.value("height").toInt(), 16);
        // The last pixel of the screen: 1919 - 8 = 1911 and 1079 - 8 = 1071. The image then hangs
        // over the edge, and the position must not be clamped to make it fit.
        QVERIFY(painter->movePointer(QPoint(1919, 1079)));
        QVERIFY(!sim.waitEvent({{"service", "cursor"}, {"event", "cursor"}, {"x", 1911}, {"y", 1071}}, 20000, mark)
                     .isEmpty());
        // Lets some more datagrams through, at most about 18 at one per 16 ms, so that the pacing
        // check has a series to judge.
        QTest::qWait(300);
        mouse.stopSendMouse();
        sim.sync();
        // Datagrams well-formed (header, PNG) and paced: the simulator allows
        // for a few milliseconds of delivery jitter on the 16 ms.
        QVERIFY(sim.violations(mark).isEmpty());
    }

    void pauseAndTheExtendedScreenStopTheDatagrams()
    {
        desktop_mouse mouse(QStringLiteral("127.0.0.2"));
        mouse.startSendMouse();
        QTRY_VERIFY_WITH_TIMEOUT(datagrams() > 0, 20000);
        mouse.pauseSendMouse(true);
        // Quiet for 400 ms, at about 60 datagrams a second.
        int before = testenv::waitUntilQuiet([this] { return datagrams(); }, 400);
        QVERIFY(before > 0);
        // Resuming sends the current pointer at once.
        QVERIFY(painter->movePointer(QPoint(500, 400)));
        // Taken after the move but before resuming: a position sent during the pause would lie
        // before the mark and not satisfy the wait.
        const int mark = sim.mark();
        mouse.pauseSendMouse(false);
        QVERIFY(!sim.waitEvent({{"service", "cursor"}, {"event", "cursor"}, {"x", 492}, {"y", 392}}, 20000, mark)
                     .isEmpty());

        // The temporary QSettings writes the file when it is destroyed at the end of the
        // statement; the running sender has to notice the new value by itself.
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("extend_screen_enable"), 1);
        before = testenv::waitUntilQuiet([this] { return datagrams(); }, 400);
        QVERIFY(before > 0);
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("extend_screen_enable"), 0);
        QTRY_VERIFY_WITH_TIMEOUT(datagrams() > before, 20000);
        mouse.stopSendMouse();
    }

    void scaling_data()
    {
        QTest::addColumn<QPoint>("corner");
        QTest::addColumn<QSize>("primary");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("1080p unchanged") << QPoint(92, 92) << QSize(1920, 1080) << QPoint(92, 92);
        // The receiver's space is 1920 x 1080, so the factor here is 1920 / 1280 = 1.5.
        QTest::newRow("720p doubles half") << QPoint(640, 360) << QSize(1280, 720) << QPoint(960, 540);
        QTest::newRow("rounding") << QPoint(1, 1) << QSize(1280, 720) << QPoint(2, 2); // 1.5 + 0.5
        QTest::newRow("4K halves") << QPoint(101, 99) << QSize(3840, 2160) << QPoint(51, 50);
        // -100 * 1.5 + 0.5 = -149.5, which a cast to int cuts towards zero to -149; rounding down
        // would give -150.
        QTest::newRow("left of the primary") << QPoint(-100, 10) << QSize(1280, 720) << QPoint(-149, 15);
        // An unknown screen size must give the origin, not a division by zero.
        QTest::newRow("no screen") << QPoint(10, 10) << QSize(0, 0) << QPoint(0, 0);
    }
    void scaling()
    {
        QFETCH(QPoint, corner);
        QFETCH(QSize, primary);
        QFETCH(QPoint, expected);
        QCOMPARE(desktop_mouse::scaleToReceiver(corner, primary), expected);
    }

    void pngLimit()
    {
        QImage small(24, 24, QImage::Format_ARGB32);
        small.fill(qRgba(10, 20, 30, 200));
        QByteArray png = desktop_mouse::getCursorPngData(small);
        QVERIFY(png.size() <= desktop_mouse::PngLimit);
        QCOMPARE(QImage::fromData(png, "PNG").size(), QSize(24, 24));

        // Noise does not compress: re-encoded at 16 x 16 (a wide one keeps its shape).
        QImage noisy(64, 32, QImage::Format_ARGB32);
        // A fixed seed gives the same noise, and so the same PNG size, on every run.
        QRandomGenerator random(7);
        for (int y = 0; y < noisy.height(); ++y)
            for (int x = 0; x < noisy.width(); ++x)
                noisy.setPixel(x, y, random.generate() | 0xff000000u);
        // The longer side goes from 64 to 16, a factor of 4, so 32 becomes 8.
        png = desktop_mouse::getCursorPngData(noisy);
        const QImage decoded = QImage::fromData(png, "PNG");
        QCOMPARE(decoded.size(), QSize(16, 8));
        QVERIFY(desktop_mouse::getCursorPngData(QImage()).isEmpty());
    }

    void header()
    {
        uchar h[desktop_mouse::HeaderSize];
        // Filled with a non-zero byte so that any byte writeHeader leaves alone shows up,
        // including the twelve trailing zeros.
        std::memset(h, 0xee, sizeof h);
        // The fields are little-endian: -149 is 0xffffff6b and comes out as 6b ff ff ff, and
        // 0x0102 as 02 01 00 00.
        desktop_mouse::writeHeader(h, 1, -149, 92, 0x0102);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(h), sizeof h).toHex(),
                 QByteArray("29290000" "01000000" "6bffffff" "5c000000" "02010000" "000000000000000000000000"));
    }

    void windowsBitmaps()
    {
        // 8 x 2 monochrome pointer: AND rows, then XOR rows, one byte each.
        const uchar masks[] = {0x0f, 0xff, /* XOR */ 0x33, 0x0f};
        // The last argument is the bytes per row; the highest bit of each byte is the leftmost
        // pixel.
        const QImage mono = desktop_mouse::monochromeImage(masks, 8, 2, 1);
        QCOMPARE(mono.size(), QSize(8, 2));
        // Row 0: AND 0000 1111, XOR 0011 0011.
        const quint32 row0[8] = {0xff000000, 0xff000000, 0xffffffff, 0xffffffff, 0, 0, 0xff000000, 0xff000000};
        // By AND/XOR pair: 0/0 is black, 0/1 white, 1/0 transparent. 1/1 means "invert the screen"
        // on Windows, which ARGB cannot express, so it becomes opaque black.
        for (int x = 0; x < 8; ++x)
            QCOMPARE(quint32(mono.pixel(x, 0)), row0[x]);
        // Row 1: AND all 1: XOR 1 black, XOR 0 transparent.
        QCOMPARE(quint32(mono.pixel(0, 1)), 0u);
        QCOMPARE(quint32(mono.pixel(7, 1)), 0xff000000u);

        QImage colour(8, 1, QImage::Format_ARGB32);
        // Alpha is 0 in every pixel, the case in which the mask decides: 0xf0 leaves pixel 0
        // transparent (bit set) and makes pixel 7 opaque (bit clear).
        colour.fill(0x00123456);
        const uchar mask[] = {0xf0};
        desktop_mouse::alphaFromMask(&colour, mask, 1);
        QCOMPARE(quint32(colour.pixel(0, 0)), 0x00123456u);
        QCOMPARE(quint32(colour.pixel(7, 0)), 0xff123456u);
        // A bitmap with alpha of its own keeps it.
        colour.fill(0x80123456);
        desktop_mouse::alphaFromMask(&colour, mask, 1);
        QCOMPARE(quint32(colour.pixel(0, 0)), 0x80123456u);
    }
};

QTEST_GUILESS_MAIN(TestCursorSender)
#include "tst_cursorsender.moc"
