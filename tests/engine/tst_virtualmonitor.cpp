// The virtual monitor of the extended screen on an Xorg server with the
// dummy driver: plugging a spare output in and out, frame waits and their
// cancellation, mode changes, capture through desktop_excapture, and what is
// left on the server afterwards.

#include "engine/castingsettings.h"
#include "engine/desktop_excapture.h"
#include "engine/monitordriver.h"
#include "engine/virtualmonitor.h"
#include "platform/screen.h"
#include "platform/virtualmonitor.h"
#include "platform/x11threads.h"
#include "tests/support/framecompare.h"
#include "tests/support/testenv.h"
#include "tests/support/xorgdummy.h"
#include "tests/support/xpainter.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

using testenv::XPainter;
using testenv::firstMismatch;
using testenv::pixelAtPitch;

namespace {

constexpr quint32 Green = 0x00ff00, Magenta = 0xff00ff;

// What RandR holds on the server, read through a connection of the test's own.
struct RandrState {
    int modes = 0;
    int ownModes = 0; // named "tavelo-..."
    QSize screen;
    unsigned long configChanged = 0; // the time of the last configuration change
    // The time stamp is left out because it moves on with each configuration change: after a
    // plug-in and plug-out it would differ from the baseline even when modes and screen size are
    // back as they were.
    bool operator==(const RandrState &o) const
    {
        return modes == o.modes && ownModes == o.ownModes && screen == o.screen;
    }
};

// Opens a fresh connection on each call, so what it reads comes from the server and not from state
// the tested code keeps. If the display cannot be opened, the default state comes back: no modes
// and an invalid size.
RandrState randrState(const QString &display)
{
    RandrState s;
    Display *dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy)
        return s;
    const Window root = DefaultRootWindow(dpy);
    // The "Current" variant returns what the server already knows without probing the outputs
    // again, so reading the state does not disturb what is being measured.
    if (XRRScreenResources *res = XRRGetScreenResourcesCurrent(dpy, root)) {
        s.modes = res->nmode;
        // RandR gives mode names with an explicit length, so the text is built from that length
        // and not up to a terminating zero.
        for (int i = 0; i < res->nmode; ++i)
            if (QByteArray(res->modes[i].name, int(res->modes[i].nameLength)).startsWith("tavelo-"))
                ++s.ownModes;
        s.configChanged = res->timestamp;
        XRRFreeScreenResources(res);
    }
    XWindowAttributes attrs;
    // The root window spans all monitors, so this is the size of the whole desktop: two 1920x1080
    // monitors side by side give 3840x1080.
    if (XGetWindowAttributes(dpy, root, &attrs))
        s.screen = QSize(attrs.width, attrs.height);
    XCloseDisplay(dpy);
    return s;
}

// A name that is not among the current monitors gives a null rectangle, which is why tests compare
// with QRect() to check that an output is off.
QRect monitorRect(const QString &name)
{
    for (const plat::MonitorInfo &m : plat::monitors())
        if (m.name == name)
            return m.geom;
    return QRect();
}

// Runs a frame wait on another thread.
std::future<int> waitInBackground(MonitorDevice *device, MonitorImage *image)
{
    // The async policy forces a real thread; a deferred task would never report ready in
    // finishes(). Both pointers must stay valid until the wait returns, and the future's
    // destructor blocks until then too.
    return std::async(std::launch::async, [device, image] { return WaitforMonitorImage(device, image); });
}

// Only looks at the future and does not take its result, so it can be called repeatedly before
// get(). False means no more than that the time ran out.
bool finishes(std::future<int> &f, int ms = 10000)
{
    return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

} // namespace

// All tests share one X server and one painter, and Qt Test runs the slots in the order they are
// declared. cleanup() brings the server back to one monitor between them, so each test can count
// on the first plugged output landing at x = 1920.
class TestVirtualMonitor : public QObject {
    Q_OBJECT

private:
    testenv::XorgDummy xorg;
    std::unique_ptr<XPainter> painter;
    // Taken before any output is plugged in; later tests compare the server with it to find
    // leftover modes or a screen that did not shrink back.
    RandrState baseline;

private slots:
    void initTestCase()
    {
        plat::initX11Threads();
        START_PRIVATE_DISPLAY(xorg);
        // A value inherited from the caller's environment would change which output is picked, and
        // the tests expect DUMMY1 unless they set the variable themselves.
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
        // Redirects Qt's standard locations to test directories, away from the user's own
        // settings.
        QStandardPaths::setTestModeEnabled(true);
        painter = std::make_unique<XPainter>(xorg.display());
        QVERIFY(painter->isOpen());
        baseline = randrState(xorg.display());
        QCOMPARE(baseline.screen, QSize(1920, 1080));
    }

    // Runs after each test, failed ones included, so it must cope with any state a test stopped
    // in.
    void cleanup()
    {
        destroyVirtualMonitor();
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
        for (int i = 1; i < 4; ++i)
            xorg.setOutputOff(QStringLiteral("DUMMY%1").arg(i));
        // Comes after the outputs are off: RandR refuses a screen size that does not contain every
        // active output's area.
        xorg.xrandr({QStringLiteral("--fb"), QStringLiteral("1920x1080")});
    }

    // The connections are closed before the server stops, since Xlib by default ends the process
    // when a connection it uses breaks.
    void cleanupTestCase()
    {
        painter.reset();
        plat::closeThreadConnection();
        xorg.stop();
    }

    void driverFunctionsKeepTheirContract()
    {
        QCOMPARE(isMonitorDriverReady(), 1);
        MonitorDevice *device = CreateMonitorDevice();
        QVERIFY(device);
        QCOMPARE(virtualOutputOf(device)->outputName(), QStringLiteral("DUMMY1"));

        // Not on the desktop yet: no wait at all.
        MonitorImage image{9, 9, 9, nullptr};
        QCOMPARE(WaitforMonitorImage(device, &image), 2);
        // The device is still off the desktop here, yet the result is 3 and not 2: a missing image
        // is reported ahead of a missing monitor.
        QCOMPARE(WaitforMonitorImage(device, nullptr), 3);

        QCOMPARE(PlugInMonitor(device), 0);
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1920, 1080));
        QCOMPARE(plat::monitorCount(), 2);
        QCOMPARE(PlugInMonitor(device), 0); // already in: left as it is
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1920, 1080));

        painter->paintRoot(1);
        QCOMPARE(WaitforMonitorImage(device, &image), 0);
        QCOMPARE(image.width, 1920u);
        QCOMPARE(image.height, 1080u);
        QCOMPARE(image.pitch, 1920u * 4);
        QVERIFY(image.pixels);
        // Image coordinates start at the monitor's own corner while the pattern uses root
        // coordinates, so pixel 5 of the row is root column 1920 + 5 = 1925.
        QCOMPARE(pixelAtPitch(image.pixels, int(image.pitch), 5, 7), XPainter::pattern(1925, 7, 1));

        // A blocked wait ends with 4 when cancelled from another thread. (The
        // cancel is repeated: one that comes before the wait has begun does
        // not count, as documented.)
        {
            MonitorImage waited{0, 0, 0, nullptr};
            std::future<int> wait = waitInBackground(device, &waited);
            // Up to 200 rounds of 50 ms, about ten seconds, and each cancel must return 0 whether
            // or not it met a wait.
            for (int i = 0; i < 200 && !finishes(wait, 50); ++i)
                QCOMPARE(CancelWaitMonitorImage(device), 0);
            QVERIFY2(finishes(wait), "the cancelled wait never returned");
            QCOMPARE(wait.get(), 4);
        }

        // A cancel with no wait pending leaves the next wait alone: it
        // returns with the picture once something on the monitor changes.
        {
            QCOMPARE(CancelWaitMonitorImage(device), 0);
            MonitorImage waited{0, 0, 0, nullptr};
            std::future<int> wait = waitInBackground(device, &waited);
            // Covers columns 100 to 119 and rows 50 to 59 of the monitor, so the pixel checked at
            // (105, 55) lies inside it.
            painter->fillRootRect(QRect(1920 + 100, 50, 20, 10), Green);
            QVERIFY2(finishes(wait), "a change on the monitor did not end the wait");
            QCOMPARE(wait.get(), 0);
            QCOMPARE(pixelAtPitch(waited.pixels, int(waited.pitch), 105, 55), Green);
        }

        // Changes elsewhere on the desktop do not count as a frame; the
        // monitor going away ends the wait with 2.
        {
            MonitorImage waited{0, 0, 0, nullptr};
            std::future<int> wait = waitInBackground(device, &waited);
            painter->fillRootRect(QRect(10, 10, 50, 50), Magenta);
            QVERIFY(!finishes(wait, 300));
            // Switched off through xrandr and not through PlugOutMonitor, so the wait has to
            // notice a change made from outside the driver.
            QVERIFY(xorg.setOutputOff(QStringLiteral("DUMMY1")));
            QVERIFY2(finishes(wait), "the monitor's removal did not end the wait");
            QCOMPARE(wait.get(), 2);
        }
        QCOMPARE(WaitforMonitorImage(device, &image), 2);

        // The same device can be plugged in again after its output was switched off from outside.
        QCOMPARE(PlugInMonitor(device), 0);
        QCOMPARE(PlugOutMonitor(device), 0);
        QCOMPARE(plat::monitorCount(), 1);
        QCOMPARE(WaitforMonitorImage(device, &image), 2);
        // Plugging out a monitor that is already out succeeds as well, so callers need not track
        // the state.
        QCOMPARE(PlugOutMonitor(device), 0);
        QCOMPARE(DestroyMonitorDevice(device), 0);
    }

    void configuredOutput()
    {
        // An output name the server does not have is an error, with no fallback to a free one: no
        // device, -1 from creation and an empty handle.
        qputenv("TAVELO_VIRTUAL_OUTPUT", "HDMI-7");
        QCOMPARE(isMonitorDriverReady(), 0);
        QVERIFY(!CreateMonitorDevice());
        QCOMPARE(createVirtualMonitor(), -1);
        QVERIFY(!virtualMonitorHandle());

        // Changing the variable within the process takes effect on the next creation, so its value
        // must not be cached.
        qputenv("TAVELO_VIRTUAL_OUTPUT", "DUMMY3");
        QCOMPARE(createVirtualMonitor(), 0);
        QCOMPARE(monitorRect(QStringLiteral("DUMMY3")), QRect(1920, 0, 1920, 1080));
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect());
        QCOMPARE(PlugOutMonitor(virtualMonitorHandle().get()), 0);
    }

    void aMirroredMonitorIsMovedAside()
    {
        // Already on, but showing the primary's corner: plugging in extends.
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY1"), QSize(1280, 720), QPoint(0, 0)));
        QVERIFY(isExtendScreenInactive());
        QCOMPARE(createVirtualMonitor(), 0);
        // Only the position changes; the 1280x720 mode the output already had is kept instead of
        // the usual 1920x1080.
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1280, 720));
        QVERIFY(!isExtendScreenInactive());
        // Already extended: left where it is.
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY1"), QSize(1280, 720), QPoint(1920, 100)));
        QCOMPARE(createVirtualMonitor(), 0);
        // The offset of 100 rows is what proves the point: a freshly placed monitor would be at
        // row 0.
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 100, 1280, 720));

        // The fixture's mode is not ours: take it away for the later counts.
        QVERIFY(xorg.setOutputOff(QStringLiteral("DUMMY1")));
        // Order matters: the server will not destroy a mode that an output still lists, so it is
        // detached first and removed next. Left behind, it would raise the mode count above the
        // baseline.
        QVERIFY(xorg.xrandr({QStringLiteral("--delmode"), QStringLiteral("DUMMY1"), QStringLiteral("tv1280x720")}));
        QVERIFY(xorg.xrandr({QStringLiteral("--rmmode"), QStringLiteral("tv1280x720")}));
    }

    void extendedScreenIsCaptured()
    {
        QCOMPARE(createVirtualMonitor(), 0);
        // Must come before the grabber is made, because a grabber keeps the frame size it had at
        // creation.
        QCOMPARE(chooseMonitorResolution(1280, 720), 0);
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1280, 720));
        painter->paintRoot(3);

        auto capture = std::make_unique<desktop_excapture>(virtualMonitorHandle());
        QCOMPARE(capture->dataSize(), 1280 * 720 * 4);
        uchar *frame = capture->grab();
        // The frame is the grabber's own buffer, so callers must not free it.
        QCOMPARE(frame, capture->data());
        QString bad = firstMismatch(frame, 1280, 720, 1280 * 4, [](int x, int y) { return XPainter::pattern(1920 + x, y, 3); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        painter->fillRootRect(QRect(1920 + 1200, 600, 80, 120), Green);
        frame = capture->grab();
        QVERIFY(frame);
        bad = firstMismatch(frame, 1280, 720, 1280 * 4, [](int x, int y) {
            // The green block reaches the monitor's lower right corner, so two lower bounds
            // describe it. Everything else must still hold the old pattern, which checks that an
            // update leaves unchanged parts intact.
            return x >= 1200 && y >= 600 ? Green : XPainter::pattern(1920 + x, y, 3);
        });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));

        // Another mode: the old grabber hands its buffer back unchanged, a new
        // one captures at the new size.
        QCOMPARE(SetMonitorResolution(1366, 768), 0);
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1366, 768));
        QCOMPARE(capture->grab(), capture->data());
        QCOMPARE(capture->dataSize(), 1280 * 720 * 4);
        QCOMPARE(pixelAtPitch(capture->data(), 1280 * 4, 1210, 610), Green);
        capture = std::make_unique<desktop_excapture>(virtualMonitorHandle());
        QCOMPARE(capture->dataSize(), 1366 * 768 * 4);
        // The whole root is painted anew so that the columns from 1280 to 1365, outside the
        // earlier mode, have known content too.
        painter->paintRoot(4);
        frame = capture->grab();
        QVERIFY(frame);
        bad = firstMismatch(frame, 1366, 768, 1366 * 4, [](int x, int y) { return XPainter::pattern(1920 + x, y, 4); });
        QVERIFY2(bad.isEmpty(), qPrintable(bad));
    }

    void modeChangeWhileWaiting()
    {
        QCOMPARE(createVirtualMonitor(), 0);
        MonitorDevice *device = virtualMonitorHandle().get();
        MonitorImage image{0, 0, 0, nullptr};
        // Nothing is painted before this, so the first wait must deliver a picture without a
        // change. Taking it here leaves the next wait with only the mode change to report.
        QCOMPARE(WaitforMonitorImage(device, &image), 0);
        QCOMPARE(QSize(int(image.width), int(image.height)), QSize(1920, 1080));
        std::future<int> wait = waitInBackground(device, &image);
        QCOMPARE(SetMonitorResolution(1024, 768), 0);
        QVERIFY2(finishes(wait), "the mode change did not end the wait");
        QCOMPARE(wait.get(), 0);
        // Read only after get(), since the background thread writes to the image until then.
        QCOMPARE(QSize(int(image.width), int(image.height)), QSize(1024, 768));
        QCOMPARE(image.pitch, 1024u * 4);
    }

    void modeAlreadySetIsLeftAlone()
    {
        QCOMPARE(createVirtualMonitor(), 0);
        const RandrState before = randrState(xorg.display());
        QCOMPARE(SetMonitorResolution(1920, 1080), 0);
        // An unchanged time stamp shows that no configuration request was made at all, which
        // comparing sizes alone could not tell.
        QCOMPARE(randrState(xorg.display()).configChanged, before.configChanged);
        QCOMPARE(chooseMonitorResolution(1920, 1080), 0);
        QCOMPARE(randrState(xorg.display()).configChanged, before.configChanged);

        QCOMPARE(chooseMonitorResolution(2200, 900), 0);
        QVERIFY(randrState(xorg.display()).configChanged != before.configChanged);
        // The request for 2200x900 ends as 1600x900, so the result of chooseMonitorResolution must
        // be read back and not assumed.
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1600, 900));
        // Returns 0 although nothing is switched, so the return value does not say whether the
        // mode changed.
        QCOMPARE(chooseMonitorResolution(1000, 700), 0); // too small: no change
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1600, 900));

        // The monitor stays on the desktop after the process let it go, and
        // is still found there by its name.
        destroyVirtualMonitor();
        QCOMPARE(SetMonitorResolution(1080, 1920), 0);
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect(1920, 0, 1080, 1920));
        QVERIFY(xorg.setOutputOff(QStringLiteral("DUMMY1")));
        // With the output off there is no monitor to find by name, and the call fails instead of
        // switching it on.
        QCOMPARE(SetMonitorResolution(1920, 1080), -1);
    }

    void plugInAndOutLeavesNothingBehind()
    {
        // Repeated so that something left over from one cycle shows up as a difference or a
        // failure in the next.
        for (int i = 0; i < 4; ++i) {
            MonitorDevice *device = CreateMonitorDevice();
            QVERIFY(device);
            QCOMPARE(PlugInMonitor(device), 0);
            QCOMPARE(randrState(xorg.display()).screen, QSize(3840, 1080));
            QCOMPARE(virtualOutputOf(device)->setMode(QSize(1280, 720)), plat::VirtualOutput::Switched);
            QCOMPARE(randrState(xorg.display()).ownModes, 1);
            QCOMPARE(virtualOutputOf(device)->setMode(QSize(2560, 1440)), plat::VirtualOutput::Switched);
            // Width adds up, 1920 + 2560 = 4480, while height follows the taller monitor, 1440.
            QCOMPARE(randrState(xorg.display()).screen, QSize(4480, 1440));
            QCOMPARE(PlugOutMonitor(device), 0);
            QCOMPARE(DestroyMonitorDevice(device), 0);
            const RandrState after = randrState(xorg.display());
            QVERIFY2(after == baseline, qPrintable(QStringLiteral("cycle %1: %2 modes (%3 ours), screen %4x%5")
                                                       .arg(i)
                                                       .arg(after.modes)
                                                       .arg(after.ownModes)
                                                       .arg(after.screen.width())
                                                       .arg(after.screen.height())));
            QCOMPARE(plat::monitorCount(), 1);
        }
    }

    void stopWhileTheGrabIsBlocked()
    {
        // The mirroring loop blocks in grab() while the session destroys the
        // monitor; the grabber is deleted afterwards on the loop's thread.
        QCOMPARE(createVirtualMonitor(), 0);
        // A weak pointer, so that the test can see when the device is released without keeping it
        // alive itself.
        std::weak_ptr<MonitorDevice> watch = virtualMonitorHandle();
        // 1 means the first frame arrived, 2 that the blocked grab returned, 3 that the grabber is
        // deleted. An early return leaves the number where the loop stopped.
        std::atomic<int> stage{0};
        // Starts as a non-null marker, so a null at the end can only have come from the blocked
        // grab.
        uchar *blockedResult = reinterpret_cast<uchar *>(1);
        std::thread loop([&] {
            auto capture = std::make_unique<desktop_excapture>(virtualMonitorHandle());
            if (!capture->grab())
                return;
            stage = 1;
            blockedResult = capture->grab(); // blocks: nothing changes on the monitor
            stage = 2;
            // The monitor is gone: further grabs never block.
            if (capture->grab() || capture->grab())
                return;
            capture.reset();
            stage = 3;
        });
        QTRY_COMPARE_WITH_TIMEOUT(stage.load(), 1, 20000);
        // Stage 1 is set just before the second grab; this pause gives the loop time to block in
        // it.
        QTest::qWait(100);
        QCOMPARE(destroyVirtualMonitor(), 0);
        QVERIFY(!virtualMonitorHandle());
        // At least 2, not exactly 2, because the loop may already have moved on to 3.
        QTRY_VERIFY_WITH_TIMEOUT(stage.load() >= 2, 20000);
        // blockedResult is a plain pointer, so it is read only after the join, which also makes
        // the loop's writes visible here.
        loop.join();
        QCOMPARE(stage.load(), 3);
        QCOMPARE(blockedResult, static_cast<uchar *>(nullptr));
        // Checked last: the device must have no owner left once the monitor is destroyed and the
        // grabber deleted.
        QVERIFY(watch.expired());
    }

    void plugOutWhenTheProgramExits()
    {
        QProcess peer;
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vmon_exit_peer"), QStringList());
        QVERIFY(peer.waitForFinished(20000));
        QCOMPARE(peer.exitCode(), 0);
        // Proves the monitor really was on the desktop before the exit; without it, the single
        // monitor counted next would show nothing.
        QCOMPARE(peer.readAllStandardOutput().trimmed(), QByteArray("monitors 2"));
        QCOMPARE(plat::monitorCount(), 1);
        QCOMPARE(monitorRect(QStringLiteral("DUMMY1")), QRect());
        QVERIFY(randrState(xorg.display()) == baseline);
    }
};

// Runs with a QCoreApplication, so Qt opens no window system connection of its own beside those
// the tests use.
QTEST_GUILESS_MAIN(TestVirtualMonitor)
#include "tst_virtualmonitor.moc"
