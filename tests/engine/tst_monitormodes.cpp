// The extended screen's pure rules: the monitor mode for a receiver, the
// timings of the modes we make, the frame pitch and copy, the choice of the
// output that plays the virtual monitor, and the driver client's answers
// without a device.

#include "engine/desktop_excapture.h"
#include "engine/monitordriver.h"
#include "engine/virtualmonitor.h"
#include "platform/screen.h"
#include "platform/virtualmonitor.h"

#include <QElapsedTimer>
#include <QtTest>

#include <vector>

// Nearly every check here compares a plain function's result with fixed numbers, without a display
// or a device. Where there are many cases, a slot ending in _data fills a table and Qt Test runs
// the slot of the same name once for each row. initTestCase runs before them all and takes DISPLAY
// away, which the last two slots rely on. The two metatype declarations let lists of outputs and
// monitors be table columns.
Q_DECLARE_METATYPE(QList<plat::OutputInfo>)
Q_DECLARE_METATYPE(QList<plat::MonitorInfo>)

namespace {

plat::OutputInfo output(const char *name, bool active, bool primary = false)
{
    plat::OutputInfo o;
    o.name = QString::fromLatin1(name);
    o.active = active;
    o.primary = primary;
    return o;
}

plat::MonitorInfo monitor(const char *name, const QRect &geom, bool primary = false)
{
    return plat::MonitorInfo{QString::fromLatin1(name), geom, primary};
}

} // namespace

class TestMonitorModes : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test slot, so the changed environment holds for
    // the whole run.
    void initTestCase()
    {
        // No X server at all: the driver client must still answer.
        qunsetenv("DISPLAY");
        // A value inherited from the caller's shell must not reach the code under test, or results
        // would differ between machines.
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
        QStandardPaths::setTestModeEnabled(true);
    }

    // An expected QSize() is the invalid size (-1, -1) and stands for "no change". A landscape
    // result fits inside the receiver: 2200x900 rules out 1920x1080 by its height and gets
    // 1600x900. Portrait is the exception, since 600x800 still gets 1080x1920, larger than the
    // receiver. A square counts as landscape, so 1200x1200 gets 1152x864.
    void modeForReceiver_data()
    {
        QTest::addColumn<QSize>("receiver");
        QTest::addColumn<QSize>("mode");
        QTest::newRow("same size") << QSize(1920, 1080) << QSize(1920, 1080);
        QTest::newRow("first neither wider nor higher") << QSize(2200, 900) << QSize(1600, 900);
        QTest::newRow("1366x800") << QSize(1366, 800) << QSize(1366, 768);
        QTest::newRow("too small: no change") << QSize(1000, 700) << QSize();
        QTest::newRow("portrait") << QSize(1080, 1920) << QSize(1080, 1920);
        QTest::newRow("portrait of any size") << QSize(600, 800) << QSize(1080, 1920);
        QTest::newRow("largest") << QSize(4096, 2160) << QSize(3840, 2160);
        QTest::newRow("wide and low") << QSize(3840, 1200) << QSize(3840, 1080);
        QTest::newRow("smallest") << QSize(1024, 768) << QSize(1024, 768);
        QTest::newRow("square") << QSize(1200, 1200) << QSize(1152, 864);
    }

    void modeForReceiver()
    {
        QFETCH(QSize, receiver);
        QFETCH(QSize, mode);
        QCOMPARE(monitorModeForReceiver(receiver.width(), receiver.height()), mode);
    }

    void reducedBlankingTimings_data()
    {
        // Well-known CVT reduced-blanking modelines: clock, h sync start/end/total, v sync start/end/total.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("timings");
        // Horizontally each row adds 48, 32 and 80 pixels to the width: 1920 gives 1968, 2000 and
        // 2080. Vertically sync starts 3 lines below the picture and lasts 5 lines for 16:9, here
        // 1083 to 1088. The clock over both totals is the refresh rate: 138500000 / (2080 x 1111)
        // is about 59.93 Hz.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QList<int>{138500, 1968, 2000, 2080, 1083, 1088, 1111};
        QTest::newRow("1280x720") << QSize(1280, 720) << QList<int>{64000, 1328, 1360, 1440, 723, 728, 741};
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QList<int>{241500, 2608, 2640, 2720, 1443, 1448, 1481};
        // The sync length depends on the shape: 4 lines here, 771 to 775.
        QTest::newRow("1024x768 (4:3)") << QSize(1024, 768) << QList<int>{56000, 1072, 1104, 1184, 771, 775, 790};
        // Neither 4:3 nor a wide ratio: the 10-line sync.
        QTest::newRow("1366x768") << QSize(1366, 768) << QList<int>{72250, 1414, 1446, 1526, 771, 781, 790};
    }

    void reducedBlankingTimings()
    {
        QFETCH(QSize, size);
        QFETCH(QList<int>, timings);
        const plat::ModeTimings t = plat::reducedBlankingTimings(size.width(), size.height());
        // The order of this list must match that of the table's lists, as values are compared by
        // position.
        QCOMPARE(QList<int>({t.clockKHz, t.hSyncStart, t.hSyncEnd, t.hTotal, t.vSyncStart, t.vSyncEnd, t.vTotal}),
                 timings);
        QCOMPARE(QSize(t.width, t.height), size);
    }

    // With 0 as the second argument the pitch is width x 4 rounded up to a multiple of 64: 1366 x
    // 4 = 5464 becomes 5504, while 1920 x 4 = 7680 already fits. A nonzero second argument is
    // returned as it is, so 5464 stays unrounded.
    void pitchRule()
    {
        QCOMPARE(monitorImagePitch(1366, 0), 5504u);
        QCOMPARE(monitorImagePitch(1920, 0), 7680u);
        QCOMPARE(monitorImagePitch(1, 0), 64u);
        QCOMPARE(monitorImagePitch(1366, 5464), 5464u);
    }

    void framesAreCopiedWholeOrRowByRow()
    {
        const int w = 1366, h = 4;
        const quint32 pitch = monitorImagePitch(w, 0);
        // Each row holds 5464 bytes of pixels and 40 of padding. The padding keeps the value 0xee,
        // so a copy that ignored the pitch would bring it into the output and shift the later
        // rows.
        std::vector<uchar> padded(size_t(pitch) * h, 0xee);
        // Adding y makes the four rows differ, so a row copied twice or to the wrong place is
        // noticed.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 4; ++x)
                padded[size_t(y) * pitch + x] = uchar(x * 7 + y);
        std::vector<uchar> out(size_t(w) * h * 4, 0);
        QVERIFY(desktop_excapture::copyFrame(MonitorImage{w, h, pitch, padded.data()}, out.data(), w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 4; ++x)
                QCOMPARE(int(out[size_t(y) * w * 4 + x]), int(uchar(x * 7 + y)));

        // Packed rows: one copy of everything.
        std::vector<uchar> packed(out);
        std::vector<uchar> again(out.size(), 0);
        QVERIFY(desktop_excapture::copyFrame(MonitorImage{w, h, quint32(w * 4), packed.data()}, again.data(), w, h));
        QVERIFY(again == out);

        // A frame of the same area but another shape, rows shorter than the
        // width, or nothing mapped: not copied.
        std::vector<uchar> untouched(out.size(), 0x55);
        std::vector<uchar> dst(untouched);
        // 4x1366 has as many pixels as 1366x4, so comparing byte counts alone would let this frame
        // through.
        QVERIFY(!desktop_excapture::copyFrame(MonitorImage{quint32(h), quint32(w), quint32(h * 4), packed.data()},
                                              dst.data(), w, h));
        // A pitch of 5460 is one pixel short of the 5464 bytes in a row. Copying full rows would
        // take the last pixel from the next row and, in the last row, read past the image.
        QVERIFY(!desktop_excapture::copyFrame(MonitorImage{w, h, quint32(w * 4 - 4), packed.data()}, dst.data(), w, h));
        QVERIFY(!desktop_excapture::copyFrame(MonitorImage{w, h, pitch, nullptr}, dst.data(), w, h));
        // All three refusals share one destination, so this also proves that none of them wrote
        // part of a frame before failing.
        QVERIFY(dst == untouched);
    }

    void chooseOutput_data()
    {
        QTest::addColumn<QList<plat::OutputInfo>>("outputs");
        QTest::addColumn<QList<plat::MonitorInfo>>("monitors");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("chosen");
        const QList<plat::OutputInfo> dummy{output("DUMMY0", true, true), output("DUMMY1", false),
                                            output("DUMMY2", false)};
        const QList<plat::MonitorInfo> one{monitor("DUMMY0", QRect(0, 0, 1920, 1080), true)};
        QTest::newRow("first spare output") << dummy << one << QString() << QStringLiteral("DUMMY1");
        QTest::newRow("configured") << dummy << one << QStringLiteral("DUMMY2") << QStringLiteral("DUMMY2");
        // A configured name that matches no output gives an empty result. It does not fall back to
        // DUMMY1, which would be free.
        QTest::newRow("configured but missing") << dummy << one << QStringLiteral("HDMI-9") << QString();

        QList<plat::OutputInfo> secondOn = dummy;
        // DUMMY2 is now on without being primary. It must win over DUMMY1, which is off and comes
        // earlier in the list.
        secondOn[2].active = true;
        QTest::newRow("already the virtual monitor")
            << secondOn << (one + QList<plat::MonitorInfo>{monitor("DUMMY2", QRect(1920, 0, 1280, 720))}) << QString()
            << QStringLiteral("DUMMY2");

        // HDMI-1 is off too and stands before VIRTUAL1, so list order alone would pick the wrong
        // one. The "plain" list below shows that HDMI-1 is not taken even when nothing else is
        // left.
        const QList<plat::OutputInfo> laptop{output("eDP-1", true, true), output("HDMI-1", false),
                                             output("VIRTUAL1", false)};
        QTest::newRow("a real driver's VIRTUAL output") << laptop << QList<plat::MonitorInfo>{monitor("eDP-1", QRect(0, 0, 1920, 1080), true)}
                                                        << QString() << QStringLiteral("VIRTUAL1");
        const QList<plat::OutputInfo> plain{output("eDP-1", true, true), output("HDMI-1", false)};
        QTest::newRow("no spare output") << plain << QList<plat::MonitorInfo>{} << QString() << QString();
        // The output is off and has a name accepted in the rows above, so being primary is the
        // only thing that rules it out.
        QTest::newRow("the primary never") << QList<plat::OutputInfo>{output("DUMMY0", false, true)}
                                           << QList<plat::MonitorInfo>{} << QString() << QString();
    }

    void chooseOutput()
    {
        QFETCH(QList<plat::OutputInfo>, outputs);
        QFETCH(QList<plat::MonitorInfo>, monitors);
        QFETCH(QString, configured);
        QFETCH(QString, chosen);
        QCOMPARE(chooseVirtualOutput(outputs, monitors, configured), chosen);
    }

    // Calls that take a device answer 3 for a null one, whether or not the image pointer is null.
    // The functions without a device argument have their own results: -1 from creating a monitor
    // or setting a resolution, but 0 from destroying a monitor that was never created.
    void driverClientWithoutADevice()
    {
        QCOMPARE(PlugInMonitor(nullptr), 3);
        QCOMPARE(PlugOutMonitor(nullptr), 3);
        MonitorImage image{1, 2, 3, nullptr};
        QCOMPARE(WaitforMonitorImage(nullptr, &image), 3);
        QCOMPARE(WaitforMonitorImage(nullptr, nullptr), 3);
        QCOMPARE(CancelWaitMonitorImage(nullptr), 3);
        QCOMPARE(DestroyMonitorDevice(nullptr), 3);
        // No X server: no device, no monitor.
        QCOMPARE(CreateMonitorDevice(), static_cast<MonitorDevice *>(nullptr));
        QCOMPARE(isMonitorDriverReady(), 0);
        QCOMPARE(createVirtualMonitor(), -1);
        QVERIFY(!virtualMonitorHandle());
        QCOMPARE(destroyVirtualMonitor(), 0);
        QCOMPARE(SetMonitorResolution(1920, 1080), -1);
        QCOMPARE(chooseMonitorResolution(1920, 1080), 0);
    }

    // A capture loop may call grab() before a monitor exists. It must then come back in bounded
    // time with the same pointer as data(), while dataSize() stays 0. The limit of 5 seconds
    // covers all three calls together and leaves room for a slow machine.
    void grabWithoutAHandleNeverBlocks()
    {
        desktop_excapture capture{MonitorHandle()};
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(capture.grab(), capture.data());
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(capture.dataSize(), 0);
    }
};

// The guiless main creates a QCoreApplication, which needs no display. A GUI application could
// fail to start on a machine without one.
QTEST_GUILESS_MAIN(TestMonitorModes)
#include "tst_monitormodes.moc"
