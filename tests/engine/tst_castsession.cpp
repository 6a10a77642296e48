// Whole casts against the receiver simulator, on an X server and a sound
// server of the test's own: the control session's requests, its status
// codes, how it ends (with or without TEARDOWN), and the three streams it
// starts.

#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "engine/desktop_rtsp.h"
#include "platform/screen.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/videoprobe.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QDir>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <utility>

using testenv::XPainter;

namespace {

// Short heartbeat waits so that failures pile up quickly.
SessionTiming fastTiming()
{
    SessionTiming t;
    t.heartbeatIntervalMs = 200;
    t.heartbeatReplyWaitMs = 200;
    t.setParameterReplyWaitMs = 200;
    t.audio.encoderIdleMs = 5;
    return t;
}

// Writes "<data folder>/Vexora.ini" in one step, so the session never reads
// a half-written file.
void writeVexoraIni(const QByteArray &content)
{
    QSaveFile f(vexoraIniPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    QVERIFY(f.commit());
}

// What the session asks of its remote-input receiver, in order; the calls
// come from the session's thread.
struct RemoteInputLog {
    QMutex mutex;
    QStringList calls;
    void add(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls.append(call);
    }
    QStringList take()
    {
        QMutexLocker lock(&mutex);
        return std::exchange(calls, {});
    }
};

class FakeRemoteInput : public IRemoteInput {
public:
    FakeRemoteInput(RemoteInputLog &log, const QString &ip) : m_log(log) { m_log.add("create " + ip); }
    ~FakeRemoteInput() override { m_log.add("delete"); }
    void setDesktopMouse(desktop_mouse *mouse) override { m_log.add(mouse ? "mouse" : "no mouse"); }
    void setPaused(bool paused) override { m_log.add(paused ? "pause" : "resume"); }

private:
    RemoteInputLog &m_log;
};

} // namespace

class TestCastSession : public QObject {
    Q_OBJECT

private:
    testenv::PrivateXvfb xvfb;
    testenv::PrivatePulse pulse;
    std::unique_ptr<XPainter> painter;
    testenv::ReceiverSim sim;
    QList<int> statuses;
    RemoteInputLog remoteInput;

    bool startSim()
    {
        if (!sim.start())
            return false;
        socketPortTool::instance()->setRtspPort(sim.port(QStringLiteral("rtsp")));
        socketPortTool::instance()->setMirrorDataPort(sim.port(QStringLiteral("video")));
        return true;
    }

    std::unique_ptr<desktop_rtsp> makeSession(plat::WindowHandle window = 0, bool noCursorChannel = false)
    {
        statuses.clear();
        auto session = std::make_unique<desktop_rtsp>("127.0.0.2", window, noCursorChannel, fastTiming());
        connect(session.get(), &desktop_rtsp::notifyStatus, this, [this](int s) { statuses.append(s); });
        remoteInput.take();
        session->setRemoteInputFactory(
            [this](const QString &ip) { return std::make_unique<FakeRemoteInput>(remoteInput, ip); });
        return session;
    }

    bool waitStatus(int status, int timeoutMs = 20000)
    {
        return testenv::processEventsUntil([&] { return statuses.contains(status); }, timeoutMs);
    }

    int count(const char *service, int since)
    {
        return sim.datagrams(QLatin1String(service)) - since;
    }

    void set(const char *path, const QJsonValue &value)
    {
        QVERIFY(sim.command({{"cmd", "set"}, {"path", path}, {"value", value}}).value("ok").toBool());
    }

    // The simulator's complaints since mark, less the truncated last video
    // packet a stop may leave.
    QList<QJsonObject> violations(int mark) { return sim.violationsExceptCutPayload(mark); }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        START_PRIVATE_DISPLAY(xvfb);
        QString why;
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QVERIFY(pulse.keepAwake(QStringLiteral("speakers")));
        QStandardPaths::setTestModeEnabled(true);
        QDir::setCurrent(QDir::tempPath()); // no "Vexora.ini" in the working directory
        painter = std::make_unique<XPainter>();
        QVERIFY(painter->isOpen());
        painter->paintRoot(3);
        QVERIFY2(startSim(), qPrintable(sim.errorString()));
    }

    void init()
    {
        QFile::remove(settingsIniPath());
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);
        writeVexoraIni("[General]\nAspectRatio=0\n");
    }

    void cleanupTestCase()
    {
        sim.stop();
        painter.reset();
        plat::closeThreadConnection();
    }

    void aWholeCast()
    {
        const int mark = sim.mark();
        const int audioBefore = count("audio", 0), cursorBefore = count("cursor", 0);
        auto session = makeSession();
        QVERIFY(!session->isPaused()); // no streams yet
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusFirstFrame));

        const QList<QJsonObject> setups = sim.events({{"service", "rtsp"}, {"event", "setup"}}, mark);
        QCOMPARE(setups.size(), 2);
        QCOMPARE(setups.at(0).value("stream").toString(), QStringLiteral("video"));
        QCOMPARE(setups.at(0).value("cseq").toInt(), 0);
        QCOMPARE(setups.at(0).value("headers").toObject().value("AspectRatio").toString(), QStringLiteral("0"));
        QCOMPARE(setups.at(1).value("stream").toString(), QStringLiteral("audio"));
        QCOMPARE(setups.at(1).value("cseq").toInt(), 1);
        const QJsonObject options = sim.waitEvent({{"service", "rtsp"}, {"event", "options"}}, 20000, mark);
        QCOMPARE(options.value("cseq").toInt(), 2);
        QCOMPARE(options.value("ppt_slide_show").toString(), QStringLiteral("0"));
        // The desktop counts as shown from the loop's first pass on.
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "options"}, {"window_share_pause", "0"}}, 20000, mark)
                     .isEmpty());

        // Sound and pointer flow.
        QTRY_VERIFY_WITH_TIMEOUT(count("audio", audioBefore) > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(count("cursor", cursorBefore) > 0, 20000);

        // A changed "AspectRatio": one SET_PARAMETER.
        writeVexoraIni("[General]\nAspectRatio=2\n");
        const QJsonObject set = sim.waitEvent({{"service", "rtsp"}, {"event", "set_parameter"}}, 20000, mark);
        QCOMPARE(set.value("aspect_ratio").toString(), QStringLiteral("2"));
        // Two more heartbeats, and still only the one.
        QCOMPARE(sim.waitEvents({{"service", "rtsp"}, {"event", "options"}}, 2, 20000, sim.mark()).size(), 2);
        QCOMPARE(sim.events({{"service", "rtsp"}, {"event", "set_parameter"}}, mark).size(), 1);

        // The receiver asks for 1280 x 720 in a heartbeat reply (frame rate 0
        // counts as 20): the stream starts again at that size.
        QVERIFY(sim.command({{"cmd", "push"},
                             {"service", "rtsp"},
                             {"body", QJsonObject{{"casting_win_width", 1280},
                                                  {"casting_win_height", 720},
                                                  {"Framerate", 0},
                                                  {"feature", 1}}}})
                    .value("ok")
                    .toBool());
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "config"}, {"number", 2}}, 20000, mark).isEmpty());
        QCOMPARE(sim.waitEvents({{"service", "video"}, {"event", "first_frame"}, {"idr", true}}, 2, 20000, mark).size(), 2);
        QTest::qWait(300);

        session->pauseMirror();
        QVERIFY(session->isPaused());
        session->resumeMirror();
        QVERIFY(!session->isPaused());

        session->stopRTSP();
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        const QList<QJsonObject> v = violations(mark);
        QVERIFY2(v.isEmpty(), qPrintable(QJsonDocument(v.value(0)).toJson()));
        QCOMPARE(statuses, QList<int>{desktop_rtsp::StatusFirstFrame});
        // The remote-input receiver of the desktop cast: made once, given the
        // cursor sender, paused with the streams, and given up before the
        // cursor sender stops.
        QCOMPARE(remoteInput.take(),
                 (QStringList{"create 127.0.0.2", "mouse", "pause", "resume", "no mouse", "delete"}));

        const testenv::ProbedVideo video = testenv::probeH264(end.value("file").toString());
        QVERIFY2(video.ok && video.error.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.frames.first(), QSize(1920, 1080));
        QCOMPARE(video.frames.last(), QSize(1280, 720));
    }

    void receiverNotListening()
    {
        QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "rtsp"}}).value("ok").toBool());
        auto session = makeSession();
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusNoControlConnection));
        session->stopRTSP();
        QCOMPARE(statuses, QList<int>{desktop_rtsp::StatusNoControlConnection});
        QVERIFY(sim.command({{"cmd", "start_service"}, {"service", "rtsp"}}).value("ok").toBool());
    }

    void dataPortRefused()
    {
        QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "video"}}).value("ok").toBool());
        const int mark = sim.mark();
        auto session = makeSession();
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusNoDataConnection));
        session->stopRTSP();
        QVERIFY(sim.command({{"cmd", "start_service"}, {"service", "video"}}).value("ok").toBool());
        sim.sync();
        QVERIFY(sim.events({{"service", "rtsp"}, {"event", "teardown"}}, mark).isEmpty());
    }

    void sharedWindowClosed()
    {
        const quint64 window = painter->createWindow(QRect(200, 150, 400, 300), 5);
        painter->sync();
        const int mark = sim.mark();
        auto session = makeSession(window);
        session->startRTSP();
        // The first heartbeat goes out while the new window is still held back.
        const QJsonObject options = sim.waitEvent({{"service", "rtsp"}, {"event", "options"}}, 20000, mark);
        QCOMPARE(options.value("window_share_pause").toString(), QStringLiteral("1"));
        QVERIFY(waitStatus(desktop_rtsp::StatusFirstFrame));
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "options"}, {"window_share_pause", "0"}}, 20000, mark)
                     .isEmpty());
        painter->destroyWindow(window);
        painter->sync();
        QVERIFY(waitStatus(desktop_rtsp::StatusWindowClosed));
        // The window's end is a normal end: TEARDOWN.
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        session->stopRTSP();
        QVERIFY(violations(mark).isEmpty());
        // One window's cast takes no input from the receiver.
        QVERIFY(remoteInput.take().isEmpty());
    }

    void heartbeatFailures_data()
    {
        // The heartbeat log line names the failures before its own request:
        // "1" is logged while the second failure happens (a stop then comes
        // at most one failure later), "4" once four have happened.
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("teardown");
        QTest::newRow("two or three: a normal end") << 1 << true;
        QTest::newRow("four: no TEARDOWN") << 4 << false;
    }
    void heartbeatFailures()
    {
        QFETCH(int, failures);
        QFETCH(bool, teardown);
        testenv::LogCapture log;
        const int mark = sim.mark();
        auto session = makeSession();
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusFirstFrame));
        // The receiver keeps the connection but stops answering heartbeats;
        // the cast goes on.
        set("rtsp.options_mode", "silent");
        const QString line = QStringLiteral("HeartBeat:  %1").arg(failures);
        QTRY_VERIFY_WITH_TIMEOUT(!log.linesWith({line}).isEmpty(), 20000);
        QCOMPARE(statuses, QList<int>{desktop_rtsp::StatusFirstFrame});
        session->stopRTSP();
        set("rtsp.options_mode", "answer");
        sim.sync();
        QCOMPARE(!sim.events({{"service", "rtsp"}, {"event", "teardown"}}, mark).isEmpty(), teardown);
        QVERIFY(violations(mark).isEmpty());
    }

    void aSetupReplyInTwoSegmentsIsReadWhole()
    {
        set("rtsp.setup_mode", "split");
        set("rtsp.split_ms", 300);
        const int audioBefore = count("audio", 0);
        auto session = makeSession();
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusFirstFrame));
        // Only a whole audio reply names the data port.
        QTRY_VERIFY_WITH_TIMEOUT(count("audio", audioBefore) > 0, 20000);
        session->stopRTSP();
        set("rtsp.setup_mode", "answer");
    }

    void withoutACursorChannelNoCursorIsSent()
    {
        const int cursorBefore = count("cursor", 0);
        const int audioBefore = count("audio", 0);
        auto session = makeSession(0, true);
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusFirstFrame));
        QTRY_VERIFY_WITH_TIMEOUT(count("audio", audioBefore) > 0, 20000);
        QCOMPARE(count("cursor", cursorBefore), 0);
        session->stopRTSP();
    }

    void receiverKilledMidCast()
    {
        auto session = makeSession();
        session->startRTSP();
        QVERIFY(waitStatus(desktop_rtsp::StatusFirstFrame));
        sim.stop();
        QVERIFY(waitStatus(desktop_rtsp::StatusConnectionLost));
        session->stopRTSP();
        QCOMPARE(statuses, (QList<int>{desktop_rtsp::StatusFirstFrame, desktop_rtsp::StatusConnectionLost}));
        QVERIFY2(startSim(), qPrintable(sim.errorString()));
    }
};

QTEST_GUILESS_MAIN(TestCastSession)
#include "tst_castsession.moc"
