// The client against a hostile receiver (the simulator's hostile modes):
// replies without end, a property list that expands when it is read, a
// channel that never reads while it floods the client, repeated JSON keys by
// the hundred thousand, a flood of discovery replies from thousands of
// addresses. Each time the client drops the connection or refuses the
// input, its resident size stays within 50 MB of where it started, and this
// (the GUI) thread keeps turning: a 20 ms timer never waits long. And a
// receiver that holds the client up (a connection never made, a reply
// never given, bytes never read) does not hold up a worker's stop.

#include "connect/desktop_connect_manager_old.h"
#include "connect/desktop_heartbeat.h"
#include "connect/desktop_mdns.h"
#include "connect/deviceregistry.h"
#include "connect/messenger.h"
#include "connect/socketowner.h"
#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "engine/desktop_rtsp.h"
#include "platform/screen.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/tcpstates.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");
// How far the client may grow while it is under attack.
constexpr qint64 kAllowedGrowthKb = 50 * 1024;
// The waits of a worker held up by the receiver: a stop that sat one out
// would overrun the test's limits, which are only there to catch that.
constexpr int kTenMinutes = 600000;

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Watches this thread's event loop: a 20 ms timer and the longest it ever
// had to wait for its next turn, and the resident size at its highest.
class Watch : public QObject {
public:
    Watch()
    {
        m_startKb = residentKb();
        m_peakKb = m_startKb;
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            m_longestGapMs = qMax(m_longestGapMs, m_clock.restart());
            m_peakKb = qMax(m_peakKb, residentKb());
        });
        m_timer.start(20);
    }
    qint64 growthKb() const { return qMax(m_peakKb, residentKb()) - m_startKb; }
    qint64 longestGapMs() const { return qMax(m_longestGapMs, m_clock.elapsed()); }
    // Both checks at once, with what was seen in the message.
    bool healthy(QString *why) const
    {
        *why = QStringLiteral("grew by %1 KB, longest wait of the GUI thread %2 ms").arg(growthKb()).arg(longestGapMs());
        // The wait is generous: it only catches a thread that was held up.
        return growthKb() < kAllowedGrowthKb && longestGapMs() < 3000;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longestGapMs = 0;
    qint64 m_startKb = 0;
    qint64 m_peakKb = 0;
};

#define VERIFY_HEALTHY(watch)                                                                                         \
    do {                                                                                                              \
        QString why_;                                                                                                 \
        const bool ok_ = (watch).healthy(&why_);                                                                      \
        QVERIFY2(ok_, qPrintable(why_));                                                                              \
    } while (0)

QJsonObject setCommand(const QString &path, const QJsonValue &value)
{
    return QJsonObject{{"cmd", "set"}, {"path", path}, {"value", value}};
}

} // namespace

class TestHostileReceiver : public QObject {
    Q_OBJECT

private:
    testenv::PrivateXvfb xvfb;
    std::unique_ptr<testenv::XPainter> painter;
    testenv::ReceiverSim sim;
    plat::WindowHandle m_window = 0;

    bool set(const QString &path, const QJsonValue &value)
    {
        return sim.command(setCommand(path, value)).value("ok").toBool();
    }
    QJsonObject push(const QString &service, const QJsonObject &args)
    {
        QJsonObject cmd = args;
        cmd.insert("cmd", "push");
        cmd.insert("service", service);
        return sim.command(cmd);
    }
    void pointPortsAtSim()
    {
        socketPortTool *ports = socketPortTool::instance();
        ports->resetPorts();
        ports->setHeartbeatPort(sim.port("heartbeat"));
        ports->setRtspPort(sim.port("rtsp"));
        ports->setMirrorDataPort(sim.port("video"));
        ports->setMessengerPort(sim.port("json"));
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        START_PRIVATE_DISPLAY(xvfb);
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(dataFolder());
        QDir::setCurrent(QDir::tempPath());
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);
        painter = std::make_unique<testenv::XPainter>();
        QVERIFY(painter->isOpen());
        painter->paintRoot(2);
        // The casts share one small window: what a cast holds anyway (the
        // grabber's buffers, x264) stays small beside the limit.
        m_window = plat::WindowHandle(painter->createWindow(QRect(40, 40, 320, 240), 5));
        QVERIFY(m_window);
        // Only the picture: no sound or cursor streams to set up.
        const QJsonObject off{{"enabled", false}};
        const QJsonObject identity{{"rtsp", QJsonObject{{"audio_reply", QJsonValue::Null}}},
                                   {"audio", off},
                                   {"cursor", off},
                                   {"remote_input", off},
                                   {"mirror_state", off}};
        QVERIFY2(sim.start(QJsonObject{{"identities", QJsonArray{identity}}}), qPrintable(sim.errorString()));

        // One ordinary cast first: what a cast holds anyway (the heaps of
        // its threads among it) is in place before any growth is measured.
        pointPortsAtSim();
        QList<int> statuses;
        desktop_rtsp session(kReceiver.toLatin1().constData(), m_window, true);
        connect(&session, &desktop_rtsp::notifyStatus, this, [&statuses](int s) { statuses << s; });
        session.startRTSP();
        QVERIFY(testenv::processEventsUntil([&] { return statuses.contains(desktop_rtsp::StatusFirstFrame); }, 30000));
        session.stopRTSP();
    }
    void init()
    {
        pointPortsAtSim();
        // An ordinary receiver again, whatever the test before left.
        QVERIFY(set("heartbeat.mode", "normal"));
        QVERIFY(set("rtsp.options_mode", "answer"));
        QVERIFY(set("rtsp.video_reply", QJsonObject{{"casting_win_width", "1920"}, {"casting_win_height", "1080"},
                                                   {"Framerate", "30"}, {"feature", "1"}}));
        QVERIFY(set("json.mode", "normal"));
        QVERIFY(sim.command({{"cmd", "stall"}, {"mode", "normal"}}).value("ok").toBool());
    }
    void cleanupTestCase()
    {
        sim.stop();
        painter.reset();
        plat::closeThreadConnection();
    }

    // The heartbeat's reply never ends: the connection goes as soon as the
    // reply passes the parser's bounds, and again on the next connection.
    void heartbeatReplyWithoutEnd_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("huge Content-Length") << "length";
        QTest::newRow("endless header") << "header";
        QTest::newRow("endless first line") << "first_line";
    }
    void heartbeatReplyWithoutEnd()
    {
        QFETCH(QString, kind);
        QVERIFY(set("heartbeat.mode", "endless"));
        QVERIFY(set("heartbeat.endless", kind));
        const int mark = sim.mark();
        Watch watch;
        desktop_heartbeat::Timing timing;
        timing.reconnectSpacingMs = 100;
        {
            desktop_heartbeat heartbeat(kReceiver, timing);
            heartbeat.start();
            QVERIFY(!sim.waitEvents({{"service", "heartbeat"}, {"event", "endless_end"}}, 2, 20000, mark).isEmpty());
            VERIFY_HEALTHY(watch);
        }
    }

    // The session's OPTIONS reply never ends: the control connection is
    // dropped, which ends the cast as a lost connection.
    void sessionReplyWithoutEnd()
    {
        QVERIFY(set("rtsp.options_mode", "endless"));
        QVERIFY(set("rtsp.endless", "length"));
        Watch watch;
        QList<int> statuses;
        {
            desktop_rtsp session(kReceiver.toLatin1().constData(), m_window, true);
            connect(&session, &desktop_rtsp::notifyStatus, this, [&statuses](int s) { statuses << s; });
            session.startRTSP();
            QVERIFY(testenv::processEventsUntil(
                [&] { return statuses.contains(desktop_rtsp::StatusConnectionLost); }, 30000));
            VERIFY_HEALTHY(watch);
            session.stopRTSP();
        }
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "endless_end"}}, 20000).isEmpty());
    }

    // A video SETUP reply of 258 bytes that libplist would expand to 2^24
    // nodes (19 s and 3.7 GB): refused, and the cast goes on with the
    // defaults.
    void expandingPropertyList()
    {
        QVERIFY(set("rtsp.video_reply", "exploding"));
        const int mark = sim.mark();
        Watch watch;
        QList<int> statuses;
        {
            desktop_rtsp session(kReceiver.toLatin1().constData(), m_window, true);
            connect(&session, &desktop_rtsp::notifyStatus, this, [&statuses](int s) { statuses << s; });
            session.startRTSP();
            QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "options"}}, 20000, mark).isEmpty());
            QVERIFY(testenv::processEventsUntil([&] { return statuses.contains(desktop_rtsp::StatusFirstFrame); },
                                                20000));
            VERIFY_HEALTHY(watch);
            session.stopRTSP();
        }
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
    }

    // A receiver that reads nothing while it asks for an answer line after
    // line: what waits for it stays bounded and the rest is dropped.
    void channelThatNeverReads()
    {
        QVERIFY(set("json.mode", "never_read"));
        testenv::LogCapture log;
        const int mark = sim.mark();
        Watch watch;
        {
            Messenger messenger(kReceiver);
            QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "connected"}}, 20000, mark).isEmpty());
            QVERIFY(push("json", {{"flood", QJsonObject{{"message", QJsonObject{{"reportInfo", 1}}},
                                                        {"count", 300000}}}})
                        .value("ok")
                        .toBool());
            QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "flood_done"}}, 60000, mark).isEmpty());
            QVERIFY(testenv::processEventsUntil([&] { return log.contains(QStringLiteral("lines dropped")); }, 20000));
            VERIFY_HEALTHY(watch);
        }
    }

    // Qt 5.15 leaks the earlier value of a repeated key; 150000 such lines
    // would keep some 100 MB. They are refused before Qt sees them.
    void repeatedKeysByTheHundredThousand()
    {
        const int mark = sim.mark();
        Watch watch;
        Messenger messenger(kReceiver);
        QList<short> rotations;
        connect(&messenger, QOverload<short, short>::of(&Messenger::signalCmd), this,
                [&rotations](short code, short value) {
                    if (code == 11)
                        rotations << value;
                });
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "hello"}}, 20000, mark).isEmpty());
        const QByteArray line = "{\"a\":{\"pad\":\"" + QByteArray(600, 'p') + "\"},\"a\":1}\n";
        QVERIFY(push("json", {{"flood", QJsonObject{{"raw", QString::fromLatin1(line)}, {"count", 150000}}}})
                    .value("ok")
                    .toBool());
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "flood_done"}}, 60000, mark).isEmpty());
        // A line after the flood: once it is heard, the flood has been read.
        QVERIFY(push("json", {{"message", QJsonObject{{"rotation", 90}}}}).value("ok").toBool());
        QVERIFY(testenv::processEventsUntil([&] { return rotations.contains(90); }, 60000));
        VERIFY_HEALTHY(watch);
    }

    // A receiver that holds the client up: its accept queue is full (the
    // connection is neither made nor refused), it reads and never answers,
    // or it never reads what the cast sends. A worker that waits for it,
    // with waits of ten minutes here, still stops at once when asked, lets
    // go of the receiver, and a session still sends TEARDOWN to a receiver
    // that reads its control connection.
    void stopCutsTheWaitShort_data()
    {
        QTest::addColumn<QString>("worker");
        QTest::addColumn<QString>("mode");
        QTest::newRow("heartbeat connecting") << "heartbeat" << "full_queue";
        QTest::newRow("heartbeat awaiting a reply") << "heartbeat" << "silent";
        QTest::newRow("keep-alive connecting") << "keepalive" << "full_queue";
        QTest::newRow("keep-alive awaiting an answer") << "keepalive" << "silent";
        QTest::newRow("control channel connecting") << "channel" << "full_queue";
        QTest::newRow("session connecting") << "session" << "full_queue";
        QTest::newRow("session awaiting the SETUP reply") << "session" << "silent";
        QTest::newRow("session sending to a receiver that never reads") << "session" << "never_read";
    }
    void stopCutsTheWaitShort()
    {
        QFETCH(QString, worker);
        QFETCH(QString, mode);
        const QString service = worker == "heartbeat" ? "heartbeat"
                                : worker == "keepalive" ? "command"
                                : worker == "channel"   ? "json"
                                : mode == "never_read"  ? "video"
                                                        : "rtsp";
        QVERIFY(sim.command({{"cmd", "stall"}, {"mode", mode}, {"services", QJsonArray{service}}})
                    .value("ok")
                    .toBool());
        const quint16 port = quint16(sim.port(service));
        const int mark = sim.mark();
        // What shows that the worker waits for the receiver.
        const auto waiting = [&]() {
            if (mode == "full_queue")
                return testenv::tcpConnectionsTo(port, testenv::TcpSynSent) > 0;
            if (mode == "never_read")
                return testenv::tcpHeldBackTo(port) > 0;
            const QString event = worker == "heartbeat" ? "request" : worker == "keepalive" ? "keepalive" : "setup";
            return !sim.events({{"service", service}, {"event", event}}, mark).isEmpty();
        };
        std::function<void()> stop;
        std::unique_ptr<QObject> held;
        if (worker == "heartbeat") {
            desktop_heartbeat::Timing t;
            t.connectWaitMs = kTenMinutes;
            t.replyWaitMs = kTenMinutes;
            auto *w = new desktop_heartbeat(kReceiver, t);
            held.reset(w);
            w->start();
            stop = [w]() { w->stop(); };
        } else if (worker == "keepalive") {
            desktop_connect_manager_old::Timing t;
            t.connectWaitMs = kTenMinutes;
            t.readWaitMs = kTenMinutes;
            t.port = port;
            auto *w = new desktop_connect_manager_old(kReceiver, t);
            held.reset(w);
            w->start();
            stop = [w]() { w->stop(); };
        } else if (worker == "channel") {
            SocketOwner::Timing t;
            t.connectWaitMs = kTenMinutes;
            auto *w = new SocketOwner(kReceiver, t);
            held.reset(w);
            w->start();
            stop = [w]() { w->stop(); };
        } else {
            SessionTiming t;
            t.connectTimeoutMs = kTenMinutes;
            t.setupReplyWaitMs = kTenMinutes;
            t.heartbeatReplyWaitMs = kTenMinutes;
            t.mirror.connectTimeoutMs = kTenMinutes;
            t.mirror.pieceWriteWaitMs = kTenMinutes;
            auto *w = new desktop_rtsp(kReceiver.toLatin1().constData(), m_window, true, t);
            held.reset(w);
            w->startRTSP();
            stop = [w]() { w->stopRTSP(); };
        }
        QVERIFY(testenv::processEventsUntil(waiting, 30000));
        QElapsedTimer timer;
        timer.start();
        stop();
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
        held.reset();

        // Let go of: no attempt left pending, no connection left open.
        if (mode == "full_queue") {
            QCOMPARE(testenv::tcpConnectionsTo(port, testenv::TcpSynSent), 0);
        } else if (mode == "never_read") {
            QCOMPARE(testenv::tcpConnectionsTo(port, testenv::TcpEstablished), 0);
        } else {
            QVERIFY(!sim.waitEvent({{"service", service}, {"event", "closed"}}, 20000, mark).isEmpty());
        }
        if (worker == "session" && mode != "full_queue")
            QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
    }

    // The control channel's last lines to a receiver that takes nothing: the
    // disconnect does not wait for them, nor does deleting the channel; the
    // socket worker goes on alone, and ends once the receiver takes them.
    void channelLeftToFinishAlone()
    {
        QVERIFY(sim.command({{"cmd", "stall"}, {"mode", "never_read"}, {"services", QJsonArray{"heartbeat"}}})
                    .value("ok")
                    .toBool());
        // The heartbeat port stands in for the channel's here: it never reads
        // and takes only a few kilobytes.
        socketPortTool::instance()->setMessengerPort(sim.port("heartbeat"));
        const quint16 port = quint16(sim.port("heartbeat"));
        Messenger::Timing t;
        t.socket.finalFlushMs = kTenMinutes;
        t.socket.writeWaitMs = kTenMinutes;
        auto *messenger = new Messenger(kReceiver, t);
        QVERIFY(testenv::processEventsUntil([&] { return testenv::tcpConnectionsTo(port, testenv::TcpEstablished) > 0; },
                                            30000));
        // More than the kernel's buffers and the socket's own limit hold.
        for (int i = 0; i < 200; ++i)
            emit messenger->send(QByteArray(60000, 'x'));
        QVERIFY(testenv::processEventsUntil([&] { return testenv::tcpHeldBackTo(port) > 0; }, 30000));
        messenger->sendDisconnect();
        QElapsedTimer timer;
        timer.start();
        messenger->dealDisconnect();
        delete messenger;
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
        // Still writing to the receiver.
        QVERIFY(!desktop_thread::waitForBackgroundFinishes(0));
        QVERIFY(testenv::tcpConnectionsTo(port, testenv::TcpEstablished) > 0);
        // The receiver reads again: the worker writes what it kept and ends.
        QVERIFY(sim.command({{"cmd", "stall"}, {"mode", "normal"}, {"services", QJsonArray{"heartbeat"}}})
                    .value("ok")
                    .toBool());
        QVERIFY(desktop_thread::waitForBackgroundFinishes(60000));
    }

    // Valid discovery replies as fast as they go, from 2000 addresses: the
    // batches keep coming, the list stops at its limit and the merging of
    // batches on this thread stays quick.
    void discoveryFlood()
    {
        DeviceRegistry registry;
        desktop_mdns::Timing timing;
        timing.probeIntervalMs = 1000;
        desktop_mdns mdns(timing);
        connect(&mdns, &desktop_mdns::notifyResults, &registry, &DeviceRegistry::takeBatch);
        const int mark = sim.mark();
        Watch watch;
        mdns.startDiscovery();
        QVERIFY(!sim.waitEvent({{"service", "discovery"}, {"event", "probe"}}, 20000, mark).isEmpty());
        QVERIFY(push("discovery", {{"to", "127.0.0.1:48689"},
                                   {"flood", QJsonObject{{"count", 200000}, {"addresses", 2000}}}})
                    .value("ok")
                    .toBool());
        QVERIFY(!sim.waitEvent({{"service", "discovery"}, {"event", "flood_done"}}, 60000, mark).isEmpty());
        QVERIFY(testenv::processEventsUntil([&] { return registry.count() == DeviceRegistry::MaxDevices; }, 20000));
        VERIFY_HEALTHY(watch);
        mdns.stopDiscovery();
        // Batches still queued for the registry carry their heap list: hand
        // them over before the registry goes, or they are lost with it.
        QCoreApplication::sendPostedEvents(&registry, QEvent::MetaCall);
        QCOMPARE(registry.count(), DeviceRegistry::MaxDevices);
    }
};

QTEST_GUILESS_MAIN(TestHostileReceiver)
#include "tst_hostilereceiver.moc"
