#pragma once

// The fixture of the window's casting tests: a window on an X server of the
// test program's own (see CAST_WINDOW_TEST_MAIN), a sound server of its own,
// a receiver simulator whose casting ports are moved away from the window's
// own mirror receiver, a screen that keeps changing, and the ways a person
// reaches the window: connecting, clicking, and the receiver's messages.
#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "engine/desktop_rtsp.h"
#include "mainwindow/vexoraclientmain.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "platform/windowlist.h"
#include "platform/x11threads.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/catalogue.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/support/videoprobe.h"
#include "tests/support/windowmanager.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"
#include "widgetkit/fontsubstitutes.h"

#include <QApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <thread>

using testenv::ReceiverSim;

namespace castwindow {

const QString kReceiver = QStringLiteral("127.0.0.2");
const QString kName = QStringLiteral("Tavelo Sim");
const QString kDenied = QStringLiteral("Request is denied!");
const QString kWaiting = QStringLiteral("Wait for permission\u2026");
// The receiver asks for this picture size.
const QSize kReceiverSize(1280, 720);

// When each log line with all the parts was written (the logger's clock).
inline QList<QDateTime> loggedAt(const testenv::LogCapture &log, const QStringList &parts)
{
    QList<QDateTime> times;
    for (const QString &line : log.linesWith(parts)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        times << QDateTime::fromString(fields.value(1) + QLatin1Char(' ') + fields.value(2),
                                       QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    return times;
}

} // namespace castwindow

using namespace castwindow;

class CastWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        // The namespace has no adapter a person would call a network; the
        // window's network check would end the connection after 9 s.
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        QString why;
        if (!m_pulse.start(&why))
            QSKIP(qPrintable(why));
        QVERIFY(m_pulse.keepAwake(QStringLiteral("speakers")));
        installFontSubstitutes();
        QVERIFY(testenv::installEnglishCatalogue(m_english));
        m_painter = std::make_unique<testenv::XPainter>();
        QVERIFY(m_painter->isOpen());
        m_painter->paintRoot(7);

        // The window's own mirror receiver may hold 51040 and 51030: the
        // receiver moves its casting ports and says so. Fixed ones, so that
        // a receiver that stops and starts listening is found again.
        const QJsonObject identity{
            {"ports", QJsonObject{{"51040", 6040}, {"51030", 6030}}},
            {"rtsp", QJsonObject{{"video_reply", QJsonObject{{"casting_win_width", "1280"},
                                                             {"casting_win_height", "720"},
                                                             {"Framerate", "30"},
                                                             {"feature", "1"}}}}}};
        QVERIFY2(m_sim.start(QJsonObject{{"identities", QJsonArray{identity}}}), qPrintable(m_sim.errorString()));
        socketPortTool::instance()->setRtspPort(m_sim.port(QStringLiteral("rtsp")));
        socketPortTool::instance()->setMirrorDataPort(m_sim.port(QStringLiteral("video")));

        // Something changes on the screen all the time, so pictures flow.
        connect(&m_paintTimer, &QTimer::timeout, this, [this]() {
            ++m_paintStep;
            m_painter->fillRootRect(QRect(int((m_paintStep * 97) % 1500), int((m_paintStep * 61) % 700), 200, 160),
                                    quint32((m_paintStep * 0x0a1b2c) & 0xffffff));
        });
    }

    void init()
    {
        QFile::remove(settingsIniPath());
        QSettings settings(settingsIniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("virtual_audio_enable"), 0);
        settings.setValue(QStringLiteral("invate_cast_auto_accept"), QStringLiteral("1"));
        settings.sync();
        m_window = std::make_unique<VexoraClientMain>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_probe = std::make_unique<MainWindowProbe>(*m_window);
        m_preview = RecordingPreview();
        m_probe->setPreview(&m_preview);
        m_mark = m_sim.mark();
        m_paintTimer.start(40);
        m_log = std::make_unique<testenv::LogCapture>();
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            for (const QString &line : m_log->lines())
                std::fprintf(stderr, "%s\n", qPrintable(line));
        }
        m_log.reset();
        m_paintTimer.stop();
        m_probe.reset();
        m_window.reset();
        for (const auto &setting : std::as_const(m_restore))
            QVERIFY(set(setting.first, setting.second));
        m_restore.clear();
        if (m_rtspStopped)
            QVERIFY(m_sim.command({{"cmd", "start_service"}, {"service", "rtsp"}}).value("ok").toBool());
        m_rtspStopped = false;
        const QList<QJsonObject> v = m_sim.violationsExceptCutPayload(m_mark);
        QVERIFY2(v.isEmpty(), qPrintable(QJsonDocument(v.value(0)).toJson()));
    }

    void cleanupTestCase()
    {
        m_sim.stop();
        m_painter.reset();
        // The X server goes before the program ends.
        plat::closeThreadConnection();
    }

protected:
    // As after connecting to the simulated receiver over the control
    // channel: the page turns to "connected" when the channel answers, and
    // the receiver's permission words follow.
    bool connectJson(const Messenger::Timing *timing = nullptr)
    {
        auto *messenger = timing ? new Messenger(kReceiver, *timing) : new Messenger(kReceiver);
        m_probe->connectTo(kReceiver, kName, true, messenger);
        m_probe->wireCommands();
        return testenv::processEventsUntil(
                [this]() {
                    return m_window->currentPage() == VexoraClientMain::PageConnected
                            && m_window->connection().castMode == 1;
                },
                20000);
    }

    // Connects as the connect helper's result does: the heartbeat, and the
    // control channel or the keep-alive; true once the connected page shows
    // (and, with the channel, the receiver allows casting).
    bool connectAsAPersonWould(bool json)
    {
        m_probe->connectResult(kReceiver, json, false);
        return testenv::processEventsUntil(
            [&]() {
                return m_window->currentPage() == VexoraClientMain::PageConnected
                       && (!json || m_window->connection().castMode == 1);
            },
            20000);
    }

    // The receiver's next heartbeat reply carries this command.
    bool pushHeartbeat(int command)
    {
        return m_sim.command({{"cmd", "push"}, {"service", "heartbeat"}, {"command", command}}).value("ok").toBool();
    }

    // The receiver stops taking casts (until the test ends).
    bool stopListening()
    {
        m_rtspStopped = true;
        return m_sim.command({{"cmd", "stop_service"}, {"service", "rtsp"}}).value("ok").toBool();
    }

    // As after connecting to a receiver without the control channel.
    bool connectLegacy()
    {
        m_probe->connectTo(kReceiver, kName, false);
        m_probe->status(3);
        return m_window->currentPage() == VexoraClientMain::PageConnected;
    }

    // The share button; true once the receiver has the first picture and
    // the window shows the casting controls.
    bool startCastByClick()
    {
        const int mark = m_sim.mark();
        if (!click("btn_screen_share") || !m_window->castController().session())
            return false;
        return !m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty()
               && testenv::processEventsUntil([this]() { return isCasting(); }, 20000);
    }

    bool isCasting()
    {
        return m_window->castController().session()
               && m_window->findChild<QWidget *>("widget_connectedPage_share_bottom")->isVisible()
               && label("label_connected_state") == QLatin1String("Sharing");
    }

    // The connected page with its idle controls.
    bool isIdle()
    {
        return !m_window->castController().session() && m_window->currentPage() == VexoraClientMain::PageConnected
               && m_window->findChild<QWidget *>("widget_connectedPage_main_bottom")->isVisible()
               && !m_window->findChild<QWidget *>("widget_connectedPage_share_bottom")->isVisible()
               && label("label_connected_state") == QLatin1String("Ready to share");
    }

    QPushButton *button(const char *name) { return m_window->findChild<QPushButton *>(QLatin1String(name)); }
    QString label(const char *name) { return m_window->findChild<QLabel *>(QLatin1String(name))->text(); }

    // Clicks a button a person can see; false when it is not there to click.
    bool click(const char *name)
    {
        QPushButton *b = button(name);
        if (!b || !b->isVisible())
            return false;
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
    }

    QString attemptText()
    {
        return m_probe->reconnectDialog()->findChild<QLabel *>(QStringLiteral("label_request_msg"))->text();
    }

    int videoPackets() { return videoStat(QStringLiteral("packets")); }
    // The pictures among them.
    int videoFrames() { return videoStat(QStringLiteral("frames")); }
    int videoStat(const QString &name)
    {
        const QJsonObject stats = m_sim.command({{"cmd", "stats"}}).value("stats").toObject();
        return stats.value("r1").toObject().value("video").toObject().value(name).toInt();
    }

    bool push(const QJsonObject &message)
    {
        return m_sim.command({{"cmd", "push"}, {"service", "json"}, {"message", message}}).value("ok").toBool();
    }

    bool set(const QString &path, const QJsonValue &value)
    {
        return m_sim.command({{"cmd", "set"}, {"path", path}, {"value", value}}).value("ok").toBool();
    }
    // Changes a setting of the simulator until the test ends.
    bool setSim(const QString &path, const QJsonValue &value, const QJsonValue &restore)
    {
        m_restore.append({path, restore});
        return set(path, value);
    }

    // Everything the client wrote on the control channel so far has reached
    // the simulator: the client announces itself again and the simulator
    // logs that announcement after everything before it.
    bool channelBarrier()
    {
        const int mark = m_sim.mark();
        m_probe->status(28);
        return !m_sim.waitEvent({{"service", "json"}, {"event", "hello"}}, 20000, mark).isEmpty();
    }

    testenv::PrivateDataFolder m_data;
    testenv::PrivatePulse m_pulse;
    QTranslator m_english;
    std::unique_ptr<testenv::XPainter> m_painter;
    QTimer m_paintTimer;
    quint64 m_paintStep = 0;
    ReceiverSim m_sim;
    RecordingPreview m_preview;
    std::unique_ptr<VexoraClientMain> m_window;
    std::unique_ptr<MainWindowProbe> m_probe;
    QList<QPair<QString, QJsonValue>> m_restore;
    int m_mark = 0;
    bool m_rtspStopped = false;
    // What the program logged during the test, shown when it fails.
    std::unique_ptr<testenv::LogCapture> m_log;
};

// A main() that starts the program's own X server (and, with
// withWindowManager, openbox on it) before the application connects to it.
#define CAST_WINDOW_TEST_MAIN(TestClass, withWindowManager) \
    int main(int argc, char **argv) \
    { \
        testenv::PrivateXvfb xvfb; \
        testenv::PrivateWindowManager windowManager; \
        QString why; \
        if (!xvfb.start(&why) || ((withWindowManager) && !windowManager.start(xvfb.display(), &why))) { \
            std::printf("SKIP   : %s::initTestCase() %s\n", #TestClass, qPrintable(why)); \
            return 0; \
        } \
        qputenv("DISPLAY", xvfb.display().toLocal8Bit()); \
        qputenv("QT_QPA_PLATFORM", "xcb"); \
        qputenv("QT_XCB_GL_INTEGRATION", "none"); \
        plat::initX11Threads(); \
        int status = 0; \
        { \
            QApplication app(argc, argv); \
            TestClass test; \
            status = QTest::qExec(&test, argc, argv); \
        } \
        return status; \
    }
