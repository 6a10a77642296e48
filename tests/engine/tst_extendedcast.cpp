// The mirroring loop on the extended screen, on Xorg with the dummy driver:
// the loop plugs the virtual monitor in, sets its mode for the receiver,
// casts it, and a stop releases a capture that waits for the monitor. And
// the cursor sender following a change of the primary monitor's mode.

#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "engine/desktop_mouse.h"
#include "engine/desktop_namager.h"
#include "engine/virtualmonitor.h"
#include "platform/screen.h"
#include "platform/x11threads.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/videoprobe.h"
#include "tests/support/xorgdummy.h"
#include "tests/support/xpainter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

class TestExtendedCast : public QObject {
    Q_OBJECT

private:
    testenv::XorgDummy xorg;
    testenv::ReceiverSim sim;

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        plat::initX11Threads();
        START_PRIVATE_DISPLAY(xorg);
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
        QStandardPaths::setTestModeEnabled(true);
        QDir::setCurrent(QDir::tempPath());
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("extend_screen_enable"), 1);
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMirrorDataPort(sim.port(QStringLiteral("video")));
    }

    void cleanupTestCase()
    {
        QFile::remove(settingsIniPath());
        sim.stop();
        plat::closeThreadConnection();
        xorg.stop();
    }

    void theVirtualMonitorIsCastAtTheReceiversSize()
    {
        testenv::LogCapture log;
        testenv::XPainter painter(xorg.display());
        QVERIFY(painter.isOpen());
        painter.paintRoot(2);
        auto loop = std::make_unique<desktop_namager>(QStringLiteral("127.0.0.2"));
        QVERIFY(virtualMonitorHandle()); // plugged in by the constructor
        loop->setCastingParam(1280, 720, 20);
        const int mark = sim.mark();
        loop->startMirror();
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QVERIFY(log.contains(QStringLiteral("Use capture idd")));
        // Something must change on the monitor for it to deliver frames.
        for (int i = 0; i < 10; ++i) {
            painter.fillRootRect(QRect(1920 + 40 * i, 100, 40, 40), 0x00ff00 + i);
            QTest::qWait(60);
        }
        QElapsedTimer clock;
        clock.start();
        loop->stopMirror();
        // The limit only catches a loop that does not let go.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(loop->errorCode(), 0);
        loop.reset();
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        const testenv::ProbedVideo video = testenv::probeH264(end.value("file").toString());
        QVERIFY2(video.ok && !video.frames.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.frames.last(), QSize(1280, 720));
    }

    void thePointerIsScaledByThePrimarysNewMode()
    {
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("extend_screen_enable"), 0);
        testenv::XPainter painter(xorg.display());
        QVERIFY(painter.isOpen());
        QVERIFY(painter.setRootCursor(16, 0xff0000, 0x0000ff, QPoint(8, 8)));
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY0"), QSize(1920, 1080), QPoint(0, 0)));
        QVERIFY(painter.movePointer(QPoint(968, 548)));
        desktop_mouse mouse(QStringLiteral("127.0.0.2"));
        const int mark = sim.mark();
        mouse.startSendMouse();
        const QJsonObject atFullSize{{"service", "cursor"}, {"event", "cursor"}, {"x", 960}, {"y", 540}};
        QVERIFY(!sim.waitEvent(atFullSize, 20000, mark).isEmpty());
        // The sender learns the primary's size once and again only when the
        // server reports a change: at 1280x720 the same corner is further right.
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY0"), QSize(1280, 720), QPoint(0, 0)));
        QVERIFY(painter.movePointer(QPoint(968, 548)));
        const QJsonObject rescaled{{"service", "cursor"}, {"event", "cursor"}, {"x", 1440}, {"y", 810}};
        const bool followed = !sim.waitEvent(rescaled, 20000, mark).isEmpty();
        mouse.stopSendMouse();
        QVERIFY(xorg.setOutput(QStringLiteral("DUMMY0"), QSize(1920, 1080), QPoint(0, 0)));
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("extend_screen_enable"), 1);
        QVERIFY2(followed, "the pointer is still scaled by the old size");
    }
};

QTEST_GUILESS_MAIN(TestExtendedCast)
#include "tst_extendedcast.moc"
