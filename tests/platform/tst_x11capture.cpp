// The X11 layer against the test X server: monitors, window queries, screen
// and window capture (exact pixels), the pointer.

#include "platform/cursor.h"
#include "platform/screen.h"
#include "platform/screencapture.h"
#include "platform/window.h"
#include "platform/windowcapture.h"
#include "tests/support/framecompare.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QElapsedTimer>
#include <QtTest>

#include <vector>

using testenv::XPainter;
using testenv::firstMismatch;
using testenv::pixelAt;

// Paints known content on a private X server and checks that the plat layer reports and copies
// back exactly that. The slots run in the order they are declared and share one display, so
// whatever a slot leaves on the root window or in a root property is still there for the next.
// Expected pixels are computed from XPainter::pattern by coordinate and number instead of being
// stored, which lets a comparison work at any offset or size. initTestCase has to succeed first,
// since it sets the painter and the screen size the other slots use.
class TestX11Capture : public QObject {
    Q_OBJECT

private:
    // A server of this test's own: it paints the whole screen and moves the
    // pointer, which must neither meet nor disturb other tests' windows.
    testenv::PrivateXvfb xvfb;
    // Declared after xvfb, so that even without cleanupTestCase it is destroyed first, while its
    // server still runs.
    std::unique_ptr<XPainter> painter;
    QSize screen;

private slots:
    void initTestCase()
    {
        // The server has to be up before the painter is made, as the painter opens its connection
        // on construction.
        START_PRIVATE_DISPLAY(xvfb);
        painter = std::make_unique<XPainter>();
        QVERIFY(painter->isOpen());
        screen = painter->screenSize();
    }

    void cleanupTestCase()
    {
        // Connections are closed here while the server is still alive; xvfb itself goes later,
        // with the test object.
        painter.reset();
        plat::closeThreadConnection();
    }

    void oneMonitorIsThePrimaryScreen()
    {
        QCOMPARE(plat::monitorCount(), 1);
        QCOMPARE(plat::primaryRect(), QRect(QPoint(0, 0), screen));
        const QList<plat::MonitorInfo> list = plat::monitors();
        QCOMPARE(list.size(), 1);
        QVERIFY(list.first().primary);
        QCOMPARE(list.first().geom, QRect(QPoint(0, 0), screen));
        // The desktop window starts at (0, 0), so its rectangle in screen coordinates and its
        // client rectangle in its own coordinates are the same.
        QCOMPARE(plat::windowRect(plat::desktopWindow()), plat::primaryRect());
        QCOMPARE(plat::clientRect(plat::desktopWindow()), plat::primaryRect());
    }

    void windowQueriesFollowTheWindow()
    {
        const quint64 w = painter->createWindow(QRect(100, 50, 320, 200), 1);
        QVERIFY(plat::isWindow(w));
        QVERIFY(plat::isVisible(w));
        QVERIFY(!plat::isIconic(w));
        QCOMPARE(plat::windowRect(w), QRect(100, 50, 320, 200));
        // windowRect is in screen coordinates, while clientRect is in the window's own and so
        // starts at (0, 0).
        QCOMPARE(plat::clientRect(w), QRect(0, 0, 320, 200));
        // The window has no _NET_WM_PID property yet, and a missing one reads as 0.
        QCOMPARE(plat::windowPid(w), qint64(0));

        const quint64 pid = 4242;
        painter->setCardinals(w, "_NET_WM_PID", "CARDINAL", &pid, 1);
        QCOMPARE(plat::windowPid(w), qint64(4242));

        // The first value of WM_STATE is the state (3 iconic, 1 normal), the second the icon
        // window, here none. The window stays mapped throughout, so isIconic must go by the
        // property and not by whether the window is mapped.
        const quint64 iconic[2] = {3, 0};
        painter->setCardinals(w, "WM_STATE", "WM_STATE", iconic, 2);
        QVERIFY(plat::isIconic(w));
        const quint64 normal[2] = {1, 0};
        painter->setCardinals(w, "WM_STATE", "WM_STATE", normal, 2);
        QVERIFY(!plat::isIconic(w));

        const quint64 root = plat::desktopWindow();
        // The test plays the window manager here by naming the active window on the root.
        painter->setCardinals(root, "_NET_ACTIVE_WINDOW", "WINDOW", &w, 1);
        QCOMPARE(plat::foregroundWindow(), w);
        // Put back to no window, so that the root does not go on naming a window that is destroyed
        // below.
        const quint64 none = 0;
        painter->setCardinals(root, "_NET_ACTIVE_WINDOW", "WINDOW", &none, 1);

        // A client inside a window manager's frame: the frame's rectangle.
        const quint64 frame = painter->createSolidWindow(QRect(400, 300, 220, 140), 0x202020);
        const quint64 client = painter->createWindow(QRect(10, 30, 200, 100), 2, frame);
        // The client alone would be at (410, 330) with 200x100 pixels; windowRect climbs to the
        // frame, while clientRect stays with the client.
        QCOMPARE(plat::windowRect(client), QRect(400, 300, 220, 140));
        QCOMPARE(plat::clientRect(client), QRect(0, 0, 200, 100));

        painter->unmapWindow(w);
        QVERIFY(plat::isWindow(w));
        QVERIFY(!plat::isVisible(w));
        painter->destroyWindow(w);
        // Destroying the frame destroys the client inside it too, which is why the client's
        // rectangle is expected to be empty below.
        painter->destroyWindow(frame);
        // The ids are now stale numbers. Queries on them have to end in false or an empty
        // rectangle, not in a fatal X error.
        QVERIFY(!plat::isWindow(w));
        QVERIFY(!plat::isVisible(w));
        QVERIFY(plat::windowRect(w).isEmpty());
        QVERIFY(plat::clientRect(client).isEmpty());
    }

    void screenGrabberCopiesExactPixels()
    {
        painter->paintRoot(3);
        // The second area has an offset and odd sides, so a wrong origin or row length shows up as
        // a mismatch.
        const QRect areas[] = {QRect(QPoint(0, 0), screen), QRect(100, 200, 641, 479)};
        for (const QRect &area : areas) {
            plat::ScreenGrabber grabber(area);
            QVERIFY(grabber.isConnected());
            QVERIFY(grabber.usesSharedMemory());
            // Four bytes a pixel and no padding between rows: a row of the second area takes 641 *
            // 4 = 2564 bytes.
            QCOMPARE(grabber.byteCount(), area.width() * area.height() * 4);
            QVERIFY(grabber.grab());
            // The pattern was painted in root coordinates, so the area's origin is added: pixel
            // (0, 0) of the second area must be pattern(100, 200, 3). An empty string means that
            // all pixels match.
            const QString bad = firstMismatch(grabber.data(), area.width(), area.height(), [&](int x, int y) {
                return XPainter::pattern(area.x() + x, area.y() + y, 3);
            });
            QVERIFY2(bad.isEmpty(), qPrintable(bad));
        }
    }

    void grabberOffTheScreenFailsCleanly()
    {
        // Half of this area lies past the right edge. The buffer is still allocated in full, 80000
        // bytes, but the grab fails as a whole instead of delivering the visible half.
        plat::ScreenGrabber grabber(QRect(screen.width() - 100, 0, 200, 100));
        QCOMPARE(grabber.byteCount(), 200 * 100 * 4);
        QVERIFY(grabber.data());
        QVERIFY(!grabber.grab());
        plat::ScreenGrabber empty(QRect(0, 0, 0, 10));
        QCOMPARE(empty.byteCount(), 0);
        QVERIFY(!empty.grab());
    }

    void waitForChangeSeesOnlyItsArea()
    {
        painter->fillRoot(0x000000);
        plat::ScreenGrabber untracked(QRect(0, 0, 400, 300));
        // Without tracking there is no way to tell that nothing changed, so the wait reports a
        // change although nothing was drawn since construction.
        QVERIFY(untracked.waitForChange(1000));
        plat::ScreenGrabber grabber(QRect(0, 0, 400, 300), true);
        // Brings the grabber up to date, so that the next wait has nothing pending and must time
        // out.
        QVERIFY(grabber.grab());
        QVERIFY(!grabber.waitForChange(100));
        painter->fillRootRect(QRect(800, 600, 50, 50), 0xff0000);
        QVERIFY(!grabber.waitForChange(150));
        // Covers x 350-449 and y 250-349, so just a 50x50 corner lies in the area. Pixel (399,
        // 299), checked below, is the last one of the area and within that corner.
        painter->fillRootRect(QRect(350, 250, 100, 100), 0x00ff00);
        // Woken by the change, not by the end of its minute's wait (which
        // the limit catches).
        QElapsedTimer clock;
        clock.start();
        QVERIFY(grabber.waitForChange(60000));
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(grabber.grab());
        QCOMPARE(pixelAt(grabber.data(), 400, 399, 299), quint32(0x00ff00));
        QVERIFY(!grabber.screenChanged());
    }

    // Copying only what changed: the whole area first, then nothing while
    // nothing changes, then the rows of each change (drawn on the root or
    // in a window), which bring the buffer up to date; rows outside a
    // change are left as they are (a mark the test writes there stays).
    void grabChangesCopiesTheChangedRows()
    {
        painter->fillRoot(0x101010);
        const QRect area(50, 40, 700, 500);
        plat::ScreenGrabber grabber(area, true);
        // The reference: an untracked grabber that copies the whole area at each grab.
        plat::ScreenGrabber check(area);
        auto upToDate = [&] {
            if (!check.grab())
                return QStringLiteral("no check copy");
            for (int y = 0; y < area.height(); ++y)
                if (memcmp(grabber.data() + y * area.width() * 4, check.data() + y * area.width() * 4,
                           size_t(area.width()) * 4)
                    != 0)
                    return QStringLiteral("row %1 differs from the screen").arg(y);
            return QString();
        };
        // The changed rows run from top up to but not including bottom, counted from the top of
        // the area; equal values mean that nothing was copied.
        int top = -1, bottom = -1;
        QVERIFY(grabber.grabChanges(&top, &bottom));
        QCOMPARE(top, 0);
        QCOMPARE(bottom, area.height());
        QVERIFY(upToDate().isEmpty());
        QVERIFY(grabber.grabChanges(&top, &bottom));
        QCOMPARE(bottom - top, 0);

        // A change on the root, rows 150-189 of the screen (110-149 of the area).
        const quint32 mark = 0xdeadbeef;
        // Row 5 lies far above the change, at byte 5 * 700 * 4 = 14000. The mark survives only if
        // that row is not copied again.
        memcpy(grabber.data() + 5 * area.width() * 4, &mark, 4);
        painter->fillRootRect(QRect(300, 150, 80, 40), 0x3060c0);
        QVERIFY(grabber.waitForChange(60000));
        QVERIFY(grabber.grabChanges(&top, &bottom));
        // Screen row 150 is area row 150 - 40 = 110, and the end is 190 - 40 = 150. A somewhat
        // larger range is accepted, but not the whole area.
        QVERIFY2(top <= 110 && bottom >= 150 && bottom - top < area.height(),
                 qPrintable(QStringLiteral("rows %1-%2").arg(top).arg(bottom)));
        quint32 kept;
        memcpy(&kept, grabber.data() + 5 * area.width() * 4, 4);
        QCOMPARE(kept, mark);
        // Replaces the mark with the pixel from the last reference copy; otherwise upToDate would
        // report row 5 as different.
        memcpy(grabber.data() + 5 * area.width() * 4, check.data() + 5 * area.width() * 4, 4);
        QVERIFY2(upToDate().isEmpty(), qPrintable(upToDate()));

        // A window appearing, partly outside the area, and one of its
        // changes; and a change outside the area, which copies nothing.
        const quint64 window = painter->createSolidWindow(QRect(500, 400, 400, 300), 0xc03030);
        QVERIFY(grabber.waitForChange(60000));
        QVERIFY(grabber.grabChanges(&top, &bottom));
        // The window starts at area row 400 - 40 = 360 and reaches below the area, so the range is
        // cut at the area's height of 500.
        QVERIFY2(top <= 360 && bottom == area.height(), qPrintable(QStringLiteral("rows %1-%2").arg(top).arg(bottom)));
        QVERIFY2(upToDate().isEmpty(), qPrintable(upToDate()));
        painter->fillRootRect(QRect(900, 10, 20, 20), 0x00ff00);
        // This uncovers part of the area, which is what ends the wait; the rectangle drawn just
        // before lies outside it.
        painter->destroyWindow(window);
        QVERIFY(grabber.waitForChange(60000));
        QVERIFY(grabber.grabChanges(&top, &bottom));
        QVERIFY2(upToDate().isEmpty(), qPrintable(upToDate()));

        // Without change tracking every copy is whole.
        plat::ScreenGrabber untracked(area);
        QVERIFY(untracked.grabChanges(&top, &bottom));
        // Nothing was drawn between the two calls, so a tracking grabber would return an empty
        // range here.
        QVERIFY(untracked.grabChanges(&top, &bottom));
        QCOMPARE(top, 0);
        QCOMPARE(bottom, area.height());
    }

    void cursorIsWhereXTestPutIt()
    {
        QVERIFY(painter->setRootCursor(16, 0xff0000, 0x0000ff, QPoint(3, 5)));
        QVERIFY(painter->movePointer(QPoint(500, 400)));
        plat::CursorImage cursor;
        QVERIFY(plat::currentCursor(&cursor));
        // The position is that of the pointer, not of the image's corner: with the hot spot at (3,
        // 5) the image's top left is at (497, 395).
        QCOMPARE(cursor.pos, QPoint(500, 400));
        QCOMPARE(cursor.hot, QPoint(3, 5));
        QCOMPARE(cursor.image.size(), QSize(16, 16));
        QCOMPARE(cursor.image.format(), QImage::Format_ARGB32);
        QCOMPARE(quint32(cursor.image.pixel(0, 0)), 0xffff0000u);
        QCOMPARE(quint32(cursor.image.pixel(15, 15)), 0xff0000ffu);

        // The same shape again: only the position is read, the image kept.
        const qint64 key = cursor.image.cacheKey();
        QVERIFY(painter->movePointer(QPoint(10, 20)));
        QVERIFY(plat::currentCursor(&cursor));
        QCOMPARE(cursor.pos, QPoint(10, 20));
        QCOMPARE(cursor.image.cacheKey(), key);

        plat::ScreenGrabber grabber(QRect(0, 0, 64, 64));
        plat::CursorImage viaGrabber;
        QVERIFY(grabber.cursor(&viaGrabber));
        QCOMPARE(viaGrabber.pos, QPoint(10, 20));
    }

    void unpremultipliedPixels_data()
    {
        QTest::addColumn<quint32>("premultiplied");
        QTest::addColumn<quint32>("straight");
        // Each colour channel becomes channel * 255 / alpha. Alpha 0 has to be handled apart, as
        // it would divide by zero.
        QTest::newRow("opaque") << 0xff123456u << 0xff123456u;
        QTest::newRow("transparent") << 0x00000000u << 0x00000000u;
        QTest::newRow("half white") << 0x80808080u << 0x80ffffffu;
        QTest::newRow("quarter red") << 0x40400000u << 0x40ff0000u;
        // Rounds to nearest: 0x40 gives 64 * 255 / 128 = 127.5, so 0x80, and 0x20 gives 63.75, so
        // 0x40.
        QTest::newRow("rounded") << 0x80402010u << 0x80804020u;
        // 255 * 255 / 16 is about 4064, which must stop at 255 and not spill into the neighbouring
        // channels.
        QTest::newRow("garbage above alpha clamps") << 0x10ff0000u << 0x10ff0000u;
    }
    void unpremultipliedPixels()
    {
        QFETCH(quint32, premultiplied);
        QFETCH(quint32, straight);
        QCOMPARE(plat::unpremultiplied(premultiplied), straight);
    }

    void coveredWindowIsCapturedWithItsOwnPixels()
    {
        painter->fillRoot(0x000000);
        const QRect geom(200, 200, 300, 200);
        const quint64 covered = painter->createWindow(geom, 5);
        // Hides the covered window from its own pixel (50, 50) to its bottom right corner.
        const quint64 cover = painter->createSolidWindow(QRect(250, 250, 300, 200), 0x00ff00);
        painter->raiseWindow(cover);

        plat::WindowGrabber grabber(covered);
        // Without a window manager's frame the window counts as its own frame.
        QCOMPARE(grabber.frame(), covered);
        std::vector<uchar> frame(size_t(geom.width()) * geom.height() * 4);
        QVERIFY(grabber.grabComposited(frame.data(), geom.width(), geom.height()));
        QString bad = firstMismatch(frame.data(), geom.width(), geom.height(),
                                    [](int x, int y) { return XPainter::pattern(x, y, 5); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // From the screen the covering window shows.
        QVERIFY(grabber.grabOnScreen(frame.data(), geom.width(), geom.height()));
        QCOMPARE(pixelAt(frame.data(), geom.width(), 10, 10), XPainter::pattern(10, 10, 5));
        QCOMPARE(pixelAt(frame.data(), geom.width(), 100, 100), quint32(0x00ff00));
        // Cleared so that pixels left by grabOnScreen cannot make the next checks pass.
        std::fill(frame.begin(), frame.end(), 0);
        QVERIFY(plat::copyWindowPixels(covered, frame.data(), geom.width(), geom.height()));
        QCOMPARE(pixelAt(frame.data(), geom.width(), 10, 10), XPainter::pattern(10, 10, 5));
        QCOMPARE(pixelAt(frame.data(), geom.width(), 299, 199), quint32(0x00ff00));

        // A smaller buffer: clipped, nothing written past it (ASan watches).
        std::vector<uchar> small(size_t(50) * 40 * 4);
        QVERIFY(grabber.grabComposited(small.data(), 50, 40));
        bad = firstMismatch(small.data(), 50, 40, [](int x, int y) { return XPainter::pattern(x, y, 5); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
        QVERIFY(plat::copyWindowPixels(covered, small.data(), 50, 40));

        painter->destroyWindow(cover);
        painter->destroyWindow(covered);
        QVERIFY(!grabber.grabComposited(frame.data(), geom.width(), geom.height()));
        QVERIFY(!grabber.grabOnScreen(frame.data(), geom.width(), geom.height()));
        QVERIFY(!plat::copyWindowPixels(covered, frame.data(), geom.width(), geom.height()));
    }

    void clientInAFrameIsCapturedWithTheFrame()
    {
        const quint64 frameWindow = painter->createSolidWindow(QRect(600, 100, 220, 140), 0x303030);
        const quint64 client = painter->createWindow(QRect(10, 30, 200, 100), 7, frameWindow);
        plat::WindowGrabber grabber(client);
        QCOMPARE(grabber.frame(), frameWindow);
        std::vector<uchar> frame(size_t(220) * 140 * 4);
        QVERIFY(grabber.grabComposited(frame.data(), 220, 140));
        QCOMPARE(pixelAt(frame.data(), 220, 2, 2), quint32(0x303030));
        // The client sits at (10, 30) in the frame, so frame pixel (25, 39) is client pixel (15,
        // 9).
        QCOMPARE(pixelAt(frame.data(), 220, 10 + 15, 30 + 9), XPainter::pattern(15, 9, 7));
        painter->destroyWindow(frameWindow);
    }

    void windowPartlyOffTheScreenKeepsTheRestOfTheBuffer()
    {
        const quint64 w = painter->createWindow(QRect(screen.width() - 50, 100, 100, 60), 9);
        // Columns 0-49 are on the screen and 50-99 are not. The copy succeeds, unlike a
        // ScreenGrabber's, and leaves the 0x11 filling in the columns it cannot read. pixelAt
        // leaves out the fourth byte, hence 0x111111.
        std::vector<uchar> frame(size_t(100) * 60 * 4, 0x11);
        QVERIFY(plat::copyWindowPixels(w, frame.data(), 100, 60));
        QCOMPARE(pixelAt(frame.data(), 100, 49, 59), XPainter::pattern(49, 59, 9));
        QCOMPARE(pixelAt(frame.data(), 100, 50, 0), quint32(0x111111));
        painter->destroyWindow(w);
    }
};

// Without a GUI application Qt opens no display of its own, so nothing connects before
// initTestCase has started the private server.
QTEST_GUILESS_MAIN(TestX11Capture)
#include "tst_x11capture.moc"
