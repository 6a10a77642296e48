// The local control API's whole road against the receiver simulator, as a
// local program drives it: the receiver list from discovery, connecting by
// address (a receiver with a password) and by 8-letter code, the password
// check, a cast the simulator decodes, the volume, pause and resume, and
// the stop; a second start while casting, the receiver's own stop and start
// commands, and its change of name. Runs the API in this process, on an X
// server and a sound server of the test's own.

#include "api/apicontroller.h"
#include "api/devicesmanager.h"
#include "api/localapi.h"
#include "api/vexoratcpserver.h"
#include "cast/castcontroller.h"
#include "core/datafolder.h"
#include "engine/castingsettings.h"
#include "platform/screen.h"
#include "tests/api/apiclient.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QJsonDocument>
#include <QtTest>

#include <cstdio>
#include <memory>


using apitest::ApiClient;
using apitest::kWait;

class TestApiE2E : public QObject {
    Q_OBJECT

    testenv::PrivateXvfb xvfb;
    testenv::PrivatePulse pulse;
    testenv::PrivateDataFolder data;
    testenv::ReceiverSim sim;
    std::unique_ptr<testenv::XPainter> painter;
    std::unique_ptr<LocalApi> api;
    std::unique_ptr<testenv::LogCapture> m_log;

    // Starts a cast to the simulated receiver: answered 1, and its first
    // picture decoded.
    bool castStarted(ApiClient &client)
    {
        const int mark = sim.mark();
        return client.ask({{"startShareScreen", 1}, {"IP", "127.0.0.2"}}, "replyStartShareScreen").value("result")
                   == QJsonValue(1)
               && !sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty();
    }
    static QJsonValue sharing(ApiClient &client)
    {
        return client.ask({{"getShareScreenState", 1}}, "replyShareScreenState").value("sharing");
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        START_PRIVATE_DISPLAY(xvfb);
        QString why;
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QVERIFY(pulse.keepAwake(QStringLiteral("speakers")));
        QVERIFY(data.install());
        QDir::setCurrent(QDir::tempPath()); // no "Vexora.ini" in the working directory
        painter = std::make_unique<testenv::XPainter>();
        QVERIFY(painter->isOpen());
        painter->paintRoot(3);
        // The receiver demands a password; its ports move out of the way of
        // the client's own mirror receiver, so connecting must fetch them.
        QVERIFY2(sim.start({}, {"--password", "TAV123", "--receiver-name", "Sim Box", "--move-ports",
                                "51040=6040,51030=6030"}),
                 qPrintable(sim.errorString()));

        api = std::make_unique<LocalApi>();
        QVERIFY(api->start(0));
        // Nothing else discovers in this process.
        DevicesManager::instance()->startDiscovery();
        // The controller asks for the virtual cable; this sound server has none.
        saveVirtualAudioEnable(0);
    }

    void init() { m_log = std::make_unique<testenv::LogCapture>(); }
    void cleanup()
    {
        // What the program logged during a test that failed, to tell why.
        if (QTest::currentTestFailed()) {
            for (const QString &line : m_log->lines())
                std::fprintf(stderr, "%s\n", qPrintable(line));
        }
        m_log.reset();
    }

    void cleanupTestCase()
    {
        api.reset();
        sim.stop();
        painter.reset();
        // The extended-screen checks opened this thread's X connection; it
        // goes before the test's X server does.
        plat::closeThreadConnection();
    }

    void throughTheApi()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));

        // The simulator's identity shows up in the list.
        QJsonObject list;
        QVERIFY(testenv::processEventsUntil(
            [&] {
                list = client.ask({{"getDeviceList", 1}}, "replyGetDeviceList");
                return list.value("length").toInt() == 1;
            },
            kWait));
        QCOMPARE(list.value("data").toArray().first().toObject(),
                 (QJsonObject{{"ip", "127.0.0.2"}, {"name", "Sim Box"}}));

        // By address: connected, and the receiver wants a password.
        QCOMPARE(client.ask({{"connectDevice", 1}, {"IP", "127.0.0.2"}}, "replyConnectDevice"),
                 (QJsonObject{{"replyConnectDevice", "N"}, {"result", 2}, {"name", "Sim Box"}}));

        // By 8-letter code, typed in lower case and sent so.
        const QString code = sim.identity().value("code8").toString().toLower();
        int mark = sim.mark();
        QCOMPARE(client.ask({{"connectDevice", 1}, {"IP", code}}, "replyConnectDevice"),
                 (QJsonObject{{"replyConnectDevice", "N"}, {"result", 1}, {"IP", "127.0.0.2"}, {"name", "Sim Box"}}));
        const QJsonObject check =
            sim.waitEvent({{"service", "command"}, {"event", "request"}, {"command", "CHECKPASSWORD"}}, 20000, mark);
        QCOMPARE(check.value("args").toArray().first().toString(), code);

        // The password check.
        QCOMPARE(client.ask({{"checkPassword", 1}, {"IP", "127.0.0.2"}, {"password", "wrong"}}, "replyCheckPassword")
                     .value("result"),
                 QJsonValue(0));
        QCOMPARE(client.ask({{"checkPassword", 1}, {"IP", "127.0.0.2"}, {"password", "TAV123"}}, "replyCheckPassword")
                     .value("result"),
                 QJsonValue(1));

        // A cast the simulator decodes.
        mark = sim.mark();
        QCOMPARE(client.ask({{"startShareScreen", 1}, {"IP", "127.0.0.2"}, {"touchAble", false}},
                            "replyStartShareScreen")
                     .value("result"),
                 QJsonValue(1));
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QJsonObject state = client.ask({{"getShareScreenState", 1}}, "replyShareScreenState");
        QCOMPARE(state.value("sharing"), QJsonValue(true));
        QCOMPARE(state.value("touchAble"), QJsonValue(false));

        QCOMPARE(client.ask({{"setShareScreenVolume", 1}, {"volume", 30}}, "replyShareScreenVolume").value("result"),
                 QJsonValue(1));
        QCOMPARE(readVolume(), 30);
        QCOMPARE(client.ask({{"pauseShareScreen", 1}}, "replyPauseShareScreen").value("result"), QJsonValue(1));
        QCOMPARE(client.ask({{"resumeShareScreen", 1}}, "replyResumeShareScreen").value("result"), QJsonValue(1));

        // The stop ends the session with TEARDOWN.
        mark = sim.mark();
        QCOMPARE(client.ask({{"stopShareScreen", 1}}, "replyStopShareScreen").value("result"), QJsonValue(1));
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        state = client.ask({{"getShareScreenState", 1}}, "replyShareScreenState");
        QCOMPARE(state.value("sharing"), QJsonValue(false));
        QCOMPARE(state.value("volume"), QJsonValue(30));
        QVERIFY(sim.violationsExceptCutPayload().isEmpty());
    }

    // A lost cast connection: retried when the receiver did not end the
    // cast, reported as ended (3) when it had sent "STOP_MIRROR" first.
    void castConnectionLost()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));
        QVERIFY(castStarted(client));

        // Dropped by the network: a new session after the second's wait.
        const int mark = sim.mark();
        QVERIFY(sim.command({{"cmd", "close"}, {"service", "rtsp"}}).value("ok").toBool());
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QCOMPARE(sharing(client), QJsonValue(true));

        // Ended by the receiver.
        QVERIFY(testenv::processEventsUntil(
            [&] {
                return sim.command({{"cmd", "push"}, {"service", "mirror_state"}}).value("ok").toBool();
            },
            kWait));
        QVERIFY(sim.command({{"cmd", "close"}, {"service", "rtsp"}}).value("ok").toBool());
        QCOMPARE(client.reply("replyStartShareScreen").value("result"), QJsonValue(3));
        QCOMPARE(sharing(client), QJsonValue(false));
        QVERIFY(sim.violationsExceptCutPayload().isEmpty());
    }

    // Lost connections from which the cast comes back each time: the count
    // of retries starts afresh with every picture, so more losses than the
    // retry limit are all retried.
    void everyLossIsRetried()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));
        QVERIFY(castStarted(client));
        for (int loss = 1; loss <= 4; ++loss) {
            const int mark = sim.mark();
            QVERIFY(sim.command({{"cmd", "close"}, {"service", "rtsp"}}).value("ok").toBool());
            QVERIFY2(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty(),
                     qPrintable(QString::number(loss)));
        }
        QCOMPARE(sharing(client), QJsonValue(true));
        QCOMPARE(client.ask({{"stopShareScreen", 1}}, "replyStopShareScreen").value("result"), QJsonValue(1));
        // The start was reported once, when it began: no failure since.
        for (const QJsonObject &other : client.m_others)
            QVERIFY2(!other.contains("replyStartShareScreen"), QJsonDocument(other).toJson().constData());
        QVERIFY(sim.violationsExceptCutPayload().isEmpty());
    }

    // A receiver that no longer takes casts after the connection broke:
    // three retries, then result 2, and no cast.
    void retriesEndAfterThree()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));
        QVERIFY(castStarted(client));
        testenv::LogCapture log;
        QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "rtsp"}}).value("ok").toBool());
        QVERIFY(sim.command({{"cmd", "close"}, {"service", "rtsp"}}).value("ok").toBool());
        QCOMPARE(client.reply("replyStartShareScreen", 60000).value("result"), QJsonValue(2));
        QCOMPARE(log.linesWith({QStringLiteral("CastController::start"), QStringLiteral("127.0.0.2")}).size(), 3);
        QCOMPARE(sharing(client), QJsonValue(false));
        QVERIFY(!ApiController::instance()->castController().isPending());
        QVERIFY(sim.command({{"cmd", "start_service"}, {"service", "rtsp"}}).value("ok").toBool());
    }

    // A stop, a disconnect or the receiver's own stop while the controller
    // waits to learn whether the receiver ended a lost cast: the stop holds,
    // the wait and its retry are gone.
    void stopDuringTheWaitHolds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("stopShareScreen") << "stopShareScreen";
        QTest::newRow("disconnectDevice") << "disconnectDevice";
        QTest::newRow("the receiver's stop") << "heartbeat";
    }
    void stopDuringTheWaitHolds()
    {
        QFETCH(QString, how);
        CastController &cast = ApiController::instance()->castController();
        const CastController::Timing saved = cast.timing();
        const auto restore = qScopeGuard([&] { cast.setTiming(saved); });
        // The wait outlasts the steps below, so the stop surely falls into it.
        CastController::Timing longWait = saved;
        longWait.receiverStopWaitMs = 600000;
        cast.setTiming(longWait);
        ApiClient client;
        QVERIFY(client.open(api->port()));
        QVERIFY(castStarted(client));

        QVERIFY(sim.command({{"cmd", "close"}, {"service", "rtsp"}}).value("ok").toBool());
        QVERIFY(testenv::processEventsUntil([&] { return cast.isWaitingForReceiverStop(); }, kWait));
        if (how == QLatin1String("heartbeat")) {
            QVERIFY(sim.command({{"cmd", "push"}, {"service", "heartbeat"}, {"command", 769}}).value("ok").toBool());
            QCOMPARE(client.reply("replyStartShareScreen").value("result"), QJsonValue(3));
        } else {
            const QString reply = how == QLatin1String("stopShareScreen") ? QStringLiteral("replyStopShareScreen")
                                                                          : QStringLiteral("replyDisconnectDevice");
            QCOMPARE(client.ask({{how, 1}}, reply).value("result"), QJsonValue(1));
        }
        QVERIFY(!cast.isPending());
        QCOMPARE(sharing(client), QJsonValue(false));
        QVERIFY(sim.violationsExceptCutPayload().isEmpty());
    }

    // "startShareScreen" while casting: the running session ends, the new
    // one starts a second later, and the answer comes from the new one.
    void startWhileCasting()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));
        QVERIFY(castStarted(client));

        const int mark = sim.mark();
        QCOMPARE(client.ask({{"startShareScreen", 1}, {"IP", "127.0.0.2"}}, "replyStartShareScreen").value("result"),
                 QJsonValue(1));
        const QJsonObject teardown = sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark);
        QVERIFY(!teardown.isEmpty());
        const QJsonObject setup =
            sim.waitEvent({{"service", "rtsp"}, {"event", "setup"}, {"stream", "video"}}, 20000, mark);
        QVERIFY(!setup.isEmpty());
        // The pause is a lower bound only: the old session's TEARDOWN reaches
        // the simulator a little after it left, the new SETUP a second after.
        const double gap = setup.value("time").toDouble() - teardown.value("time").toDouble();
        QVERIFY2(gap > 0.5, qPrintable(QString::number(gap)));
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QCOMPARE(sharing(client), QJsonValue(true));

        QCOMPARE(client.ask({{"stopShareScreen", 1}}, "replyStopShareScreen").value("result"), QJsonValue(1));
        QVERIFY(sim.violationsExceptCutPayload().isEmpty());
    }

    // The receiver's heartbeat replies stop the cast (reported as ended by
    // the receiver, 3) and start it again; the heartbeat keeps running in
    // between with its status 0.
    void castCommandsFromReceiver()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));
        QVERIFY(castStarted(client));

        // Stop.
        int mark = sim.mark();
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "heartbeat"}, {"command", 769}}).value("ok").toBool());
        QCOMPARE(client.reply("replyStartShareScreen").value("result"), QJsonValue(3));
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        QCOMPARE(sharing(client), QJsonValue(false));
        mark = sim.mark();
        QVERIFY(!sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}, {"status", "0"}}, 20000, mark)
                     .isEmpty());

        // Start again, to the address of the last cast.
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "heartbeat"}, {"command", 768}}).value("ok").toBool());
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QCOMPARE(sharing(client), QJsonValue(true));
        QVERIFY(!sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}, {"status", "1"}}, 20000, mark)
                     .isEmpty());

        mark = sim.mark();
        QCOMPARE(client.ask({{"stopShareScreen", 1}}, "replyStopShareScreen").value("result"), QJsonValue(1));
        QVERIFY(!sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        QVERIFY(sim.violationsExceptCutPayload().isEmpty());
    }

    // The control channel: the answer to a command goes to the program that
    // asked; what the receiver reports unasked goes to every program.
    void controlChannel()
    {
        ApiClient asker, observer;
        QVERIFY(asker.open(api->port()));
        QVERIFY(observer.open(api->port()));
        QVERIFY(!observer.ask({{"getClientName", 1}}, "replyGetClientName").isEmpty());

        const int mark = sim.mark();
        QCOMPARE(asker.ask({{"startControlServer", 1}, {"IP", "127.0.0.2"}}, "replyStartControlServer")
                     .value("result"),
                 QJsonValue(1));
        QCOMPARE(asker.reply("replyControlServerState").value("state"), QJsonValue(0));
        QCOMPARE(observer.reply("replyControlServerState").value("state"), QJsonValue(0));

        // Maximum cast screens: the first report is only stored, a change is
        // a notice for everyone.
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "json"}, {"message", QJsonObject{{"multiScreen", 2}}}})
                    .value("ok")
                    .toBool());
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "json"}, {"message", QJsonObject{{"multiScreen", 3}}}})
                    .value("ok")
                    .toBool());
        const QJsonObject notice = observer.reply("replyControlServerState");
        QCOMPARE(notice.value("state"), QJsonValue(2));
        QCOMPARE(notice.value("maxCastScreen"), QJsonValue(3));
        QCOMPARE(asker.reply("replyControlServerState").value("state"), QJsonValue(2));

        // Any type but 8 asks for a cast (7); the receiver's answer goes to
        // the asker only.
        QCOMPARE(asker.ask({{"controlServerRequestCast", 1}, {"type", 9}}, "replyControlServerRequestCast")
                     .value("result"),
                 QJsonValue(1));
        QCOMPARE(sim.waitEvent({{"service", "json"}, {"event", "cast_request"}}, 20000, mark).value("kind"),
                 QJsonValue(7));

        QCOMPARE(asker.ask({{"stopControlServer", 1}}, "replyStopControlServer").value("result"), QJsonValue(1));
        // The observer saw none of the asker's answers.
        QVERIFY(!observer.ask({{"getClientName", 1}}, "replyGetClientName").isEmpty());
        for (const QJsonObject &other : observer.m_others) {
            QVERIFY2(!other.contains("replyStartControlServer") && !other.contains("replyControlServerRequestCast")
                         && !other.contains("replyStopControlServer"),
                     QJsonDocument(other).toJson().constData());
        }
    }

    // The receiver's name: the first report is only stored, a new name is a
    // notice (state 1) for every program.
    void receiverRenamed()
    {
        ApiClient asker, observer;
        QVERIFY(asker.open(api->port()));
        QVERIFY(observer.open(api->port()));
        QVERIFY(!observer.ask({{"getClientName", 1}}, "replyGetClientName").isEmpty());
        QCOMPARE(asker.ask({{"startControlServer", 1}, {"IP", "127.0.0.2"}}, "replyStartControlServer")
                     .value("result"),
                 QJsonValue(1));
        QCOMPARE(observer.reply("replyControlServerState").value("state"), QJsonValue(0));

        for (const char *name : {"Sim Box", "Meeting Room"}) {
            QVERIFY(sim.command({{"cmd", "push"}, {"service", "json"}, {"message", QJsonObject{{"deviceName", name}}}})
                        .value("ok")
                        .toBool());
        }
        // Had the first name been a notice too, it would come first.
        const QJsonObject notice = observer.reply("replyControlServerState");
        QCOMPARE(notice.value("state"), QJsonValue(1));
        QCOMPARE(notice.value("serverName"), QJsonValue("Meeting Room"));

        QCOMPARE(asker.ask({{"stopControlServer", 1}}, "replyStopControlServer").value("result"), QJsonValue(1));
    }

    // A connection that ends takes its thread with it.
    void connectionThreadsEnd()
    {
        {
            ApiClient first, second;
            QVERIFY(first.open(api->port()));
            QVERIFY(second.open(api->port()));
            QVERIFY(!first.ask({{"getClientName", 1}}, "replyGetClientName").isEmpty());
            QVERIFY(!second.ask({{"getClientName", 1}}, "replyGetClientName").isEmpty());
        }
        QVERIFY(testenv::processEventsUntil([&] { return api->server()->handlerCount() == 0; }, kWait));
    }
};

QTEST_GUILESS_MAIN(TestApiE2E)
#include "tst_api_e2e.moc"
