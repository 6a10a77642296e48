// Capture with more than one monitor and with screen changes, on an Xorg
// server with the dummy driver (its outputs can be switched on, moved and
// resized, which Xvfb cannot do).

#include "core/datafolder.h"
#include "engine/castingsettings.h"
#include "engine/desktop_dccapture.h"
#include "engine/desktop_dxgicapture.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/framecompare.h"
#include "tests/support/testenv.h"
#include "tests/support/xorgdummy.h"
#include "tests/support/xpainter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using testenv::XPainter;
using testenv::firstMismatch;
using testenv::pixelAt;

namespace {

// Runs the monitor functions and both desktop grabbers while outputs are plugged in, moved,
// resized and removed. Cases start with the extended screen enabled in the settings file, DUMMY0
// at 1920 x 1080 and DUMMY1 off; init() writes the setting and cleanup() restores the layout. A
// case then arranges the outputs, paints the root window with a seeded pattern and compares the
// grabbed frame with that pattern, shifted by the captured monitor's place in the root. Server,
// painter and settings file are shared, so a case that needs another setting writes it before
// creating its grabber.
constexpr quint32 Red = 0xff0000, Blue = 0x0000ff;

// Replaces the whole file, so any other setting in it is lost. The QFile closes on return, which
// puts the value on disk before the caller goes on. A failed QVERIFY here leaves only this helper:
// the failure is recorded, but the calling case continues.
void setExtendScreen(bool on)
{
    // In test mode the settings directory may not exist yet, and opening the file would not create
    // it.
    QDir().mkpath(QFileInfo(settingsIniPath()).absolutePath());
    QFile f(settingsIniPath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(on ? "[General]\nextend_screen_enable=1\n" : "[General]\nextend_screen_enable=0\n");
}

} // namespace

class TestExtendedScreen : public QObject {
    Q_OBJECT

private:
    testenv::XorgDummy xorg;
    std::unique_ptr<XPainter> painter;

    // Widens the root window to 1920 + 1280 = 3200 pixels; the second monitor's pixel (0, 0) is
    // then root pixel (1920, 0).
    void extendRightOfPrimary()
    {
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY1"), QSize(1280, 720), QPoint(1920, 0)));
    }

private slots:
    void initTestCase()
    {
        START_PRIVATE_DISPLAY(xorg);
        // Drops a value inherited from the calling environment, so that the run does not depend on
        // it.
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
        QStandardPaths::setTestModeEnabled(true);
        painter = std::make_unique<XPainter>(xorg.display());
        QVERIFY(painter->isOpen());
        // The hot spot is deliberately not (0, 0): a grabber that subtracts it draws the pointer
        // somewhere else than one that does not.
        QVERIFY(painter->setRootCursor(16, Red, Blue, QPoint(4, 6)));
    }

    void init()
    {
        setExtendScreen(true);
    }

    // Qt Test also runs this after a failed case. DUMMY1 goes off first, so that DUMMY0 can return
    // to (0, 0) without overlapping it.
    void cleanup()
    {
        xorg.setOutputOff(QStringLiteral("DUMMY1"));
        xorg.setOutputs({{QStringLiteral("DUMMY0"), QSize(1920, 1080), QPoint(0, 0)}});
        xorg.setPrimary(QStringLiteral("DUMMY0"));
    }

    void cleanupTestCase()
    {
        painter.reset();
        plat::closeThreadConnection();
        xorg.stop();
    }

    void virtualMonitorGeometryAndCaptureSize()
    {
        int w = 0, h = 0, x = 0, y = 0;
        getVirtualMonitorGeometry(w, h, x, y);
        // With no second monitor all four values are 0, and QRect(0, 0, 0, 0) equals a default
        // QRect.
        QCOMPARE(QRect(x, y, w, h), QRect());
        QVERIFY(isExtendScreenInactive());
        // The setting is on but there is nothing to extend to, so the primary's size is used.
        QCOMPARE(captureWidth(plat::desktopWindow()), 1920);
        QCOMPARE(captureHeight(plat::desktopWindow()), 1080);

        extendRightOfPrimary();
        getVirtualMonitorGeometry(w, h, x, y);
        QCOMPARE(QRect(x, y, w, h), QRect(1920, 0, 1280, 720));
        QVERIFY(!isExtendScreenInactive());
        QCOMPARE(plat::monitorCount(), 2);
        QCOMPARE(captureWidth(plat::desktopWindow()), 1280);
        QCOMPARE(captureHeight(plat::desktopWindow()), 720);
        // The sizes are worked out at each call: changing the file is enough to get the primary's
        // width again.
        setExtendScreen(false);
        QCOMPARE(captureWidth(plat::desktopWindow()), 1920);
        setExtendScreen(true);

        // Duplicated at the primary's corner: not extended.
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY1"), QSize(1280, 720), QPoint(0, 0)));
        // The monitor is still found and reported with its geometry; it is its position on the
        // primary's corner that makes the extended screen inactive.
        getVirtualMonitorGeometry(w, h, x, y);
        QCOMPARE(QRect(x, y, w, h), QRect(0, 0, 1280, 720));
        QVERIFY(isExtendScreenInactive());
    }

    void screenGrabberTakesTheExtendedScreenAndSkipsAPointerLeftOfIt()
    {
        extendRightOfPrimary();
        painter->paintRoot(5);
        // Relative to the captured monitor this is x = 100 - 1920 = -1820, so nothing of the
        // pointer may appear in the frame.
        QVERIFY(painter->movePointer(QPoint(100, 100)));
        desktop_dccapture capture(plat::desktopWindow());
        QCOMPARE(capture.origin(), QPoint(1920, 0));
        QCOMPARE(capture.dataSize(), 1280 * 720 * 4);
        uchar *frame = capture.grab();
        QVERIFY(frame);
        const QString bad = firstMismatch(frame, 1280, 720, [](int x, int y) { return XPainter::pattern(1920 + x, y, 5); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // The pointer's image starts at the pointer position itself, here frame pixel (0, 0).
        // Moved back by the hot spot (4, 6) it would end at (11, 9), and (15, 15) would not be
        // blue.
        QVERIFY(painter->movePointer(QPoint(1920, 0)));
        frame = capture.grab();
        QCOMPARE(pixelAt(frame, 1280, 0, 0), Red);
        QCOMPARE(pixelAt(frame, 1280, 15, 15), Blue);
        QVERIFY(painter->movePointer(QPoint(2000, 50)));
        frame = capture.grab();
        QCOMPARE(pixelAt(frame, 1280, 80, 50), Red);
        // The place of the previous pointer shows the pattern again: an earlier pointer must leave
        // no trace in the reused buffer.
        QCOMPARE(pixelAt(frame, 1280, 0, 0), XPainter::pattern(1920, 0, 5));
    }

    void duplicationOfTheExtendedScreenIsScaledAndCarriesNoPointer()
    {
        extendRightOfPrimary();
        painter->paintRoot(6);
        QVERIFY(painter->movePointer(QPoint(2000, 100)));
        desktop_dxgicapture capture(plat::desktopWindow(), DxgiTiming{50});
        // 2 stands for the extended screen; a duplication of the primary reports 1.
        QCOMPARE(capture.captureSource(), 2);
        // The duplication grabber holds back its first frame, so null is the right answer here.
        QVERIFY(!capture.grab());
        painter->fillRootRect(QRect(1920, 700, 10, 10), 0x00ff00);
        uchar *frame = capture.grab();
        QVERIFY(frame);
        QCOMPARE(capture.dataSize(), 1280 * 720 * 4);
        // The pointer stands at frame position (80, 100), yet the expected picture has only the
        // green square as an exception; a pointer drawn into the frame would fail the comparison.
        const QString bad = firstMismatch(frame, 1280, 720, [](int x, int y) {
            return x < 10 && y >= 700 && y < 710 ? 0x00ff00 : XPainter::pattern(1920 + x, y, 6);
        });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // The second monitor goes away: every grab rebuilds and returns null.
        QVERIFY(xorg.setOutputOff(QStringLiteral("DUMMY1")));
        // The setting is still on, and the grabber must not slip over to the primary instead.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!capture.grab());
    }

    void monitorLeftOfThePrimaryHasNegativeCoordinates()
    {
        setExtendScreen(false);
        // Root coordinates cannot be negative, so the left monitor gets root x 0 and the primary
        // moves to 1280. The platform functions count from the primary's corner, which turns root
        // x 0 into -1280.
        QVERIFY(xorg.setOutputs({{QStringLiteral("DUMMY1"), QSize(1280, 720), QPoint(0, 0)},
                                 {QStringLiteral("DUMMY0"), QSize(1920, 1080), QPoint(1280, 0)}}));
        const QList<plat::MonitorInfo> list = plat::monitors();
        QCOMPARE(list.size(), 2);
        // The primary comes first in the list, although it is not the leftmost.
        QCOMPARE(list.at(0).name, QStringLiteral("DUMMY0"));
        QCOMPARE(list.at(0).geom, QRect(0, 0, 1920, 1080));
        QCOMPARE(list.at(1).geom, QRect(-1280, 0, 1280, 720));
        const quint64 window = painter->createWindow(QRect(10, 10, 100, 50), 1);
        // The painter works in root coordinates, the platform layer relative to the primary: 10 -
        // 1280 = -1270.
        QCOMPARE(plat::windowRect(window), QRect(-1270, 10, 100, 50));
        painter->destroyWindow(window);

        painter->paintRoot(7);
        QVERIFY(painter->movePointer(QPoint(10, 10))); // on the left monitor
        desktop_dccapture capture(plat::desktopWindow());
        QCOMPARE(capture.dataSize(), 1920 * 1080 * 4);
        uchar *frame = capture.grab();
        QVERIFY(frame);
        // The primary's column x is root column 1280 + x. The pointer is on the other monitor, so
        // the pattern must be unbroken.
        const QString bad = firstMismatch(frame, 1920, 1080, [](int x, int y) { return XPainter::pattern(1280 + x, y, 7); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    void screenChangesWhileGrabbing()
    {
        setExtendScreen(false);
        painter->paintRoot(8);
        desktop_dxgicapture duplication(plat::desktopWindow(), DxgiTiming{30});
        desktop_dccapture screenGrabber(plat::desktopWindow());
        QVERIFY(!duplication.grab());
        // Gives the duplication a change to deliver after the first frame it held back.
        painter->fillRootRect(QRect(0, 0, 5, 5), 0);
        QVERIFY(duplication.grab());

        // Smaller: the duplication notices, rebuilds once, then follows the
        // new size; the screen grabber keeps its size and refuses to grab
        // outside the screen.
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY0"), QSize(1280, 720), QPoint(0, 0)));
        QVERIFY(!duplication.grab());
        uchar *frame = duplication.grab();
        QVERIFY(frame);
        QCOMPARE(duplication.dataSize(), 1280 * 720 * 4);
        QCOMPARE(pixelAt(frame, 1280, 100, 100), XPainter::pattern(100, 100, 8));
        QVERIFY(!screenGrabber.grab());
        QCOMPARE(screenGrabber.dataSize(), 1920 * 1080 * 4);

        // Back, and then many changes while both keep grabbing: no crash,
        // and the sizes end up right.
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY0"), QSize(1920, 1080), QPoint(0, 0)));
        // The grabber still has its 1920 x 1080 buffer, which fits the screen again, so the same
        // object works on without being rebuilt.
        QVERIFY(screenGrabber.grab());
        QProcess toggler;
        // Twelve mode changes in three rounds. DUMMY1 is placed at x 1280 because DUMMY0 is 1280
        // wide at that moment, and each round ends at 1920 x 1080, the size expected below.
        const QString script = QStringLiteral(
            "for i in 1 2 3; do xrandr -display %1 --output DUMMY0 --mode tv1280x720; "
            "xrandr -display %1 --output DUMMY1 --mode tv1280x720 --pos 1280x0; "
            "xrandr -display %1 --output DUMMY1 --off; "
            "xrandr -display %1 --output DUMMY0 --mode tv1920x1080; done")
                                   .arg(xorg.display());
        toggler.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QVERIFY(toggler.waitForStarted());
        int grabs = 0;
        // Grabs for as long as the script runs, and at least four times if it ends early. The
        // results are ignored, since null is a valid answer in the middle of a change.
        while (toggler.state() != QProcess::NotRunning || grabs < 4) {
            duplication.grab();
            screenGrabber.grab();
            // Paces the loop and also lets QProcess notice the exit: no event loop runs here, so
            // without this call state() would stay at Running.
            toggler.waitForFinished(10);
            ++grabs;
        }
        QCOMPARE(toggler.exitCode(), 0);
        // The last mode change reaches the duplication through the X server's
        // events, which may still be on their way: grab (with a change each
        // time) until it has followed, with a limit that only catches a hang.
        QDeadlineTimer settle(30000);
        quint32 colour = 0xffffff;
        bool followed = false;
        while (!followed && !settle.hasExpired()) {
            painter->fillRootRect(QRect(0, 0, 5, 5), colour);
            // Alternates between white and black, so that every fill really alters the pixels.
            colour ^= 0xffffff;
            // Both conditions are needed: a grab that only rebuilds returns null, and a returned
            // frame may still have the old size.
            followed = duplication.grab() && duplication.dataSize() == 1920 * 1080 * 4;
        }
        QVERIFY(followed);
        QVERIFY(screenGrabber.grab());
    }
};

QTEST_GUILESS_MAIN(TestExtendedScreen)
#include "tst_extendedscreen.moc"
