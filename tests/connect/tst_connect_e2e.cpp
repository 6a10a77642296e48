// The connection layer against the receiver simulator: discovery, every
// connect path, the port table, cancellation, the heartbeat and the codes.
#include "connect/addresscodes.h"
#include "connect/connectserverhelper.h"
#include "connect/desktop_heartbeat.h"
#include "connect/desktop_mdns.h"
#include "connect/deviceregistry.h"
#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "tests/support/connectrecorder.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testenv::ReceiverSim;

namespace {

using Result = testenv::ConnectResult;

// The simulator answers on its own schedule: longer waits than against a
// fake command port.
class Recorder : public testenv::ConnectRecorder {
public:
    explicit Recorder(ConnectServerHelper *helper) : ConnectRecorder(helper, 8000) {}
};

// One line of compact JSON per violation, so that a failure message shows what the simulator
// objected to.
QString violationText(const QList<QJsonObject> &violations)
{
    QStringList lines;
    for (const QJsonObject &v : violations)
        lines << QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact));
    return lines.join(QLatin1Char('\n'));
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in: in a helper
// it would leave only the helper, and the test would go on. The do/while makes it a single
// statement.
#define NO_VIOLATIONS(sim)                                                                                       \
    do {                                                                                                         \
        const QList<QJsonObject> v = (sim).violations();                                                         \
        QVERIFY2(v.isEmpty(), qPrintable(violationText(v)));                                                     \
    } while (0)

QJsonObject oneIdentity(const QJsonObject &identity)
{
    return QJsonObject{{"identities", QJsonArray{identity}}};
}

// Probes follow each other after 300 ms, so a test sees several batches within its time limit. The
// remaining fields keep their defaults.
desktop_mdns::Timing fastDiscovery()
{
    desktop_mdns::Timing t;
    t.probeIntervalMs = 300;
    t.idleSleepMs = 20;
    return t;
}

// The search path of an ordinary user often lacks the sbin folders where ip may live, so these are
// tried by name when the first search finds nothing. The result is empty if both fail.
QString ipProgram()
{
    QString program = QStandardPaths::findExecutable(QStringLiteral("ip"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return program;
}

// Runs a program with arguments; returns its error text, empty on success.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    // Both streams are merged so that the text returned on failure holds what the program wrote to
    // its error stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A program that can't be started, one that runs beyond a minute, a crash and an exit code
    // other than 0 all count as failure. The returned text then starts with the command line, so
    // it isn't empty even if the program printed nothing.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
               + QString::fromLocal8Bit(p.readAll()).trimmed();
    return QString();
}

} // namespace

class TestConnectE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_dataFolder.install());
        QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
        QFile::remove(settingsIniPath());
        ConnectServerHelper::instance()->setTiming(testenv::shortConnectTiming(1500, 800));
        // The code search looks in the local /16 of this address: 127.0.x.y.
        ConnectServerHelper::instance()->setLocalAddressProvider([]() { return QStringList{"127.0.5.5"}; });
        // One receiver with the default settings serves the connect paths, on
        // an address of its own and without discovery, out of the way of the
        // other tests' receivers.
        m_sim.reset(new ReceiverSim);
        QVERIFY2(m_sim->start(oneIdentity({{"address", "127.0.0.20"}, {"discovery", QJsonObject{{"enabled", false}}}}),
                              {"--settings-ini", settingsIniPath()}),
                 qPrintable(m_sim->errorString()));
    }
    // Members are destroyed in reverse order, which would take the data folder away before the
    // simulator. Resetting here ends the simulator first.
    void cleanupTestCase() { m_sim.reset(); }
    // The wait comes first, because an attempt still under way could change the port table after
    // it has been reset. The ports matter after movedPorts(), the settings file after
    // codesTable().
    void cleanup()
    {
        QVERIFY(testenv::processEventsUntil([] { return !ConnectServerHelper::instance()->isBusy(); }, 20000));
        socketPortTool::instance()->resetPorts();
        QFile::remove(settingsIniPath());
    }

    // Discovery on loopback: the simulated receivers are found, a receiver
    // that answers twice per probe is listed once, another model never, and
    // later batches update the list.
    void discoveryFindsReceivers()
    {
        ReceiverSim sim;
        const QJsonObject scenario{
            {"identities",
             QJsonArray{
                 QJsonObject{{"name", "living"}, {"address", "127.0.0.2"}, {"receiver_name", "Living Room"}},
                 QJsonObject{{"name", "office"},
                             {"address", "127.0.0.3"},
                             {"receiver_name", "Office"},
                             {"password", "OFF1CE"},
                             {"discovery", QJsonObject{{"variant", "twice"}, {"fields", 5}}}},
                 QJsonObject{{"name", "other"},
                             {"address", "127.0.0.4"},
                             {"receiver_name", "Stranger"},
                             {"discovery", QJsonObject{{"model", "OtherBox999"}}}},
             }}};
        QVERIFY2(sim.start(scenario), qPrintable(sim.errorString()));
        DeviceRegistry registry;
        desktop_mdns mdns(fastDiscovery());
        // Connected before the start, so the registry takes every batch from the first one on. The
        // waits below run the event loop, which lets discovery do its work.
        connect(&mdns, &desktop_mdns::notifyResults, &registry, &DeviceRegistry::takeBatch);
        mdns.startDiscovery();
        // Three receivers run but two rows are expected: "office" answers each probe twice and
        // still takes one row, and "other" is left out for its model.
        QTRY_COMPARE_WITH_TIMEOUT(registry.devices().size(), 2, 20000);
        DeviceEntry entry;
        // The address is the key to a row, while the name comes from receiver_name. The "name" in
        // the scenario only serves to address an identity in the simulator, as in
        // sim.identity("living").
        QVERIFY(registry.findDevice(QStringLiteral("127.0.0.2"), entry));
        QCOMPARE(entry.name, QStringLiteral("Living Room"));
        QCOMPARE(entry.feature, sim.identity("living").value("feature").toString());
        QVERIFY(registry.findDevice(QStringLiteral("127.0.0.3"), entry));
        QCOMPARE(entry.name, QStringLiteral("Office"));
        QCOMPARE(entry.feature, sim.identity("office").value("feature").toString());
        QVERIFY(!registry.findDevice(QStringLiteral("127.0.0.4"), entry));

        // A renamed receiver replaces its row in a later batch.
        QVERIFY(sim.command({{"cmd", "set"}, {"identity", "living"}, {"path", "receiver_name"}, {"value", "Den"}})
                    .value("ok")
                    .toBool());
        // The lookup is repeated at each poll and fills entry anew, so the condition turns true
        // with the first batch that carries the new name. The count after it shows that the row
        // was replaced and none added.
        QTRY_VERIFY_WITH_TIMEOUT(registry.findDevice(QStringLiteral("127.0.0.2"), entry) && entry.name == "Den", 20000);
        QCOMPARE(registry.devices().size(), 2);
        mdns.stopDiscovery();
        QVERIFY(!sim.waitEvent({{"service", "discovery"}, {"event", "probe"}}).isEmpty());
        NO_VIOLATIONS(sim);
    }

    // The real limited broadcast: the simulator sits in a namespace of its
    // own behind a veth pair and listens on 255.255.255.255 only.
    void broadcastOverVeth()
    {
        const QString ip = ipProgram();
        QVERIFY(!ip.isEmpty());
        // The simulator's namespace waits until its end of the pair has its
        // address, then runs the simulator there.
        // Its streams go to a folder of the test's own: the simulator is
        // killed at the end, and a folder of its own would stay behind.
        QTemporaryDir outDir;
        QVERIFY(outDir.isValid());
        QProcess peer;
        // The channels stay apart because standard output carries the events that are searched
        // below, while the error stream serves as the message if the simulator never gets ready.
        peer.setProcessChannelMode(QProcess::SeparateChannels);
        // With sh -c the first argument after the script is $0, here the simulator's path, and the
        // next is $1, the output folder. The loop gives up after 1200 rounds of 0.05 s, about a
        // minute, with exit code 3. The exec lets Python keep the shell's process id, which
        // unshare passed on in the same way, so the id of peer is the simulator's own: nsenter and
        // kill() depend on that.
        const QString script = QStringLiteral(
            "ip link set lo up; i=0; while ! ip -4 addr show dev tvsim 2>/dev/null | grep -q 10.77.0.2; do "
            "i=$((i+1)); [ $i -gt 1200 ] && exit 3; sleep 0.05; done; "
            "exec python3 \"$0\" --no-stdin --events - --out-dir \"$1\" --address 10.77.0.2 --receiver-name Far "
            "--set 'discovery.listen=[\"255.255.255.255\"]'");
        peer.start(QStringLiteral("unshare"), {"-n", "sh", "-c", script,
                                               testenv::sourceDir() + "/tests/receiver_sim/receiver_sim.py",
                                               outDir.path()});
        QVERIFY(peer.waitForStarted());
        const QString pid = QString::number(peer.processId());
        // unshare makes its namespace after it has started: the pair's end
        // goes there only once it exists, or it would stay in this one.
        const auto netns = [](const QString &process) {
            return QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/net").arg(process));
        };
        const QString own = netns(QStringLiteral("self"));
        QVERIFY(!own.isEmpty());
        QVERIFY(testenv::processEventsUntil(
            [&] { return peer.state() != QProcess::Running || (!netns(pid).isEmpty() && netns(pid) != own); }, 60000));
        // The wait also ends when the process has stopped, for instance because the system refused
        // the namespace. This check reports that case before any link is made.
        QCOMPARE(peer.state(), QProcess::Running);
        // A destructor does the tidying because each QVERIFY below may leave the function early.
        // The object is declared after peer and so goes before it, while the pointer is still
        // valid. Deleting tvcli removes tvsim as well, since the two ends of a veth pair exist
        // only together.
        struct Cleanup {
            QString ip;
            QProcess *peer;
            ~Cleanup()
            {
                run(ip, {"link", "del", "tvcli"});
                peer->kill();
                peer->waitForFinished(20000);
            }
        } cleanup{ip, &peer};
        for (const QStringList &args : QList<QStringList>{
                 {"link", "add", "tvcli", "type", "veth", "peer", "name", "tvsim", "netns", pid},
                 {"addr", "add", "10.77.0.1/24", "dev", "tvcli"},
                 {"link", "set", "tvcli", "up"},
                 // The limited broadcast leaves by the default route.
                 {"route", "add", "default", "via", "10.77.0.254", "dev", "tvcli"},
             }) {
            const QString error = run(ip, args);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        // Only the network namespace is entered (-n), so the ip program is still found by its path
        // in this file system. The new address is what the script's loop is waiting for.
        for (const QStringList &args : QList<QStringList>{
                 {"-t", pid, "-n", ip, "addr", "add", "10.77.0.2/24", "dev", "tvsim"},
                 {"-t", pid, "-n", ip, "link", "set", "tvsim", "up"},
             }) {
            const QString error = run(QStringLiteral("nsenter"), args);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
        QElapsedTimer timer;
        timer.start();
        QByteArray output;
        // The output is collected and searched as a whole, because a single read may end in the
        // middle of an event. The same buffer is kept to the end, so the last check also covers
        // what was reported during the start.
        while (!output.contains("\"ready\"") && timer.elapsed() < 60000) {
            peer.waitForReadyRead(100);
            output += peer.readAllStandardOutput();
        }
        QVERIFY2(output.contains("\"ready\""), peer.readAllStandardError().constData());

        DeviceRegistry registry;
        desktop_mdns mdns(fastDiscovery());
        connect(&mdns, &desktop_mdns::notifyResults, &registry, &DeviceRegistry::takeBatch);
        mdns.startDiscovery();
        DeviceEntry far;
        QTRY_VERIFY_WITH_TIMEOUT(registry.findDevice(QStringLiteral("10.77.0.2"), far), 30000);
        QCOMPARE(far.name, QStringLiteral("Far"));
        mdns.stopDiscovery();
        // The result of this wait is not looked at: the check after it repeats the search, so a
        // timeout shows up there. Reading inside the condition is what makes the buffer grow.
        testenv::processEventsUntil(
            [&] {
                output += peer.readAllStandardOutput();
                return output.contains("\"probe\"");
            },
            30000);
        QVERIFY(output.contains("\"probe\""));
        QVERIFY2(!output.contains("\"violation\"") && !output.contains("\"internal_error\""), output.constData());
    }

    // Every way of choosing a receiver, against one simulated receiver.
    void connectPaths_data()
    {
        // The column "how" selects the entry point: "typed" for the input field, "cmd" for the
        // command line, and "pick:" followed by the feature mask of the list entry in hexadecimal.
        // The texts "pin", "code8" and "code8-lower" are placeholders that the test replaces with
        // the codes of the running receiver.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("commands");   // what the receiver was asked
        QTest::addColumn<bool>("byIp");
        QTest::addColumn<bool>("byCmd");
        QTest::addColumn<bool>("withCode");
        const QStringList ok{"connecting", "result", "finished"};
        // Mask 100000 is bit 20 alone, which calls for no query: the result comes without
        // "connecting" or "finished", and the receiver isn't asked anything. 1100000 adds bit 24
        // and 10100000 adds bit 28, and each of them makes the client ask first.
        QTest::newRow("list pick, no query bits")
            << "pick:100000" << "127.0.0.20" << QStringList{"result"} << QStringList{} << false << false << false;
        QTest::newRow("list pick, bit 24")
            << "pick:1100000" << "127.0.0.20" << ok << QStringList{"GETPASSWORDCONFIG", "getServerInfo"} << false
            << false << false;
        QTest::newRow("list pick, bit 28") << "pick:10100000" << "127.0.0.20" << ok
                                           << QStringList{"GETPASSWORDCONFIG", "getServerInfo"} << false << false
                                           << false;
        QTest::newRow("typed address") << "typed" << "127.0.0.20" << ok
                                       << QStringList{"GETPASSWORDCONFIG", "getServerInfo"} << true << false << false;
        // A code is checked with CHECKPASSWORD in place of the GETPASSWORDCONFIG that a plain
        // address gets; getServerInfo follows in both cases.
        QTest::newRow("6-digit PIN") << "typed" << "pin" << ok << QStringList{"CHECKPASSWORD", "getServerInfo"}
                                     << false << false << true;
        QTest::newRow("8-letter code") << "typed" << "code8" << ok << QStringList{"CHECKPASSWORD", "getServerInfo"}
                                       << false << false << true;
        QTest::newRow("8-letter code, lower case") << "typed" << "code8-lower" << ok
                                                   << QStringList{"CHECKPASSWORD", "getServerInfo"} << false << false
                                                   << true;
        QTest::newRow("command line") << "cmd" << "127.0.0.20" << ok
                                      << QStringList{"GETPASSWORDCONFIG", "getServerInfo"} << false << true << false;
        const QStringList failed{"connecting", "server error", "finished"};
        // 999999 gives 127.0.-104.-153, which is no address, and AMIGAPC_ passes the letter check
        // but decodes to nothing. Both end in the error before any command goes out, hence the
        // empty list. The three flags aren't compared in these rows, as there is no result.
        QTest::newRow("PIN above K6") << "typed" << "999999" << failed << QStringList{} << false << false << false;
        QTest::newRow("odd letters") << "typed" << "AMIGAPC_" << failed << QStringList{} << false << false << false;
    }
    void connectPaths()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QStringList, commands);
        ReceiverSim &sim = *m_sim;
        const QJsonObject identity = sim.identity();
        if (text == QLatin1String("pin"))
            text = identity.value("pin").toString();
        else if (text == QLatin1String("code8"))
            text = identity.value("code8").toString();
        else if (text == QLatin1String("code8-lower"))
            text = identity.value("code8").toString().toLower();
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        Recorder recorder(helper);
        // The receiver and its event list are shared by all rows. Only what comes after this mark
        // belongs to the current one.
        const int since = sim.mark();
        // mid(5) drops the five characters of "pick:" and leaves the mask.
        if (how.startsWith(QLatin1String("pick:")))
            helper->on_clicked_connect_device(text, QStringLiteral("Listed"), how.mid(5));
        else if (how == QLatin1String("cmd"))
            helper->connectByCmd(text, QString());
        else
            helper->on_btn_enter_clicked(text);
        // A pick without query has delivered its result before the call returns, and no "finished"
        // follows, so waiting for it would time out. In the other cases the last event so far is
        // not "result". An event has to be there already, or last() would have nothing to return.
        if (recorder.events.last() != QLatin1String("result"))
            QVERIFY(recorder.waitFor("finished"));
        // The short pause gives a surplus event the chance to arrive and spoil the comparison.
        recorder.settle(50);
        QTEST(recorder.events, "events");
        QVERIFY(sim.sync());
        QStringList asked;
        for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "request"}}, since))
            asked << e.value("command").toString();
        QCOMPARE(asked, commands);
        const QList<QJsonObject> violations = sim.violations(since);
        QVERIFY2(violations.isEmpty(), qPrintable(violationText(violations)));
        if (recorder.results.isEmpty())
            return;
        const Result &r = recorder.results.first();
        QCOMPARE(r.ip, QStringLiteral("127.0.0.20"));
        QTEST(r.byIp, "byIp");
        QTEST(r.byCmd, "byCmd");
        QFETCH(bool, withCode);
        // The code is reported just as it was typed. For the lower-case row that means lower case,
        // although codeToIp() decodes upper case only and the helper has to convert it for the
        // search.
        QCOMPARE(r.pincode, withCode ? text : QString());
        QVERIFY(r.isKelvadonPro);   // the simulator's edition has the control channel
        QVERIFY(!r.havePassword);
        // A pick without query can only repeat the name from the list. Once the receiver has been
        // asked, its own name replaces "Listed".
        QCOMPARE(r.name, how == QLatin1String("pick:100000") ? QStringLiteral("Listed") : QStringLiteral("Tavelo Sim"));
        if (withCode) {
            const QJsonObject check = sim.events({{"service", "command"}, {"event", "request"},
                                                  {"command", "CHECKPASSWORD"}},
                                                 since)
                                          .first();
            QVERIFY(!check.value("accepted").toString().isEmpty());
        }
    }

    // A receiver that demands a password says so in its feature mask.
    void passwordDemanded()
    {
        ReceiverSim sim;
        QVERIFY2(sim.start({}, {"--password", "OFF1CE", "--receiver-name", "Locked"}), qPrintable(sim.errorString()));
        const QString feature = sim.identity().value("feature").toString();
        ConnectServerHelper *helper = ConnectServerHelper::instance();

        Recorder typed(helper);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.2"));
        QVERIFY(typed.waitFor("finished"));
        QCOMPARE(typed.events, (QStringList{"connecting", "result", "finished"}));
        // The typed address comes without a mask, so here the demand is learned from the
        // receiver's answers. The pick further down passes the mask along and asks nothing.
        QVERIFY(typed.results.first().havePassword);
        QCOMPARE(typed.results.first().name, QStringLiteral("Locked"));

        Recorder picked(helper);
        helper->on_clicked_connect_device(QStringLiteral("127.0.0.2"), QStringLiteral("Locked"), feature);
        // Read without waiting: the mask of this receiver has neither query bit, so the result
        // must be there when the call returns.
        QVERIFY(picked.results.first().havePassword);
        NO_VIOLATIONS(sim);
    }

    // Bit 28: the receiver's moved ports reach the port table, and the
    // heartbeat finds the receiver on its moved port.
    void movedPorts()
    {
        ReceiverSim sim;
        // Each pair is the usual port and the port it moved to. The getters below must return the
        // right-hand numbers, for example 6040 in place of 51040 for RTSP, which shows that no two
        // ports were mixed up on the way to the table.
        QVERIFY2(sim.start({}, {"--move-ports", "51040=6040,51030=6030,51060=6060,52020=6020,52030=6031,57395=6095"}),
                 qPrintable(sim.errorString()));
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(QStringLiteral("127.0.0.2"));
        QVERIFY(recorder.waitFor("finished"));
        QCOMPARE(recorder.events, (QStringList{"connecting", "result", "finished"}));
        socketPortTool *ports = socketPortTool::instance();
        QCOMPARE(ports->getRtspPort(), 6040);
        QCOMPARE(ports->getMirrorDataPort(), 6030);
        QCOMPARE(ports->getHeartbeatPort(), 6060);
        QCOMPARE(ports->getRemoteControlPort(), 6020);
        QCOMPARE(ports->getMirrorStatePort(), 6031);
        QCOMPARE(ports->getMessengerPort(), 6095);
        // The blank at the end belongs to the command's name; without it the filter would match no
        // event.
        QVERIFY(!sim.events({{"service", "command"}, {"event", "request"}, {"command", "getListenedPort "}}).isEmpty());

        // The heartbeat is given an address and no port, so it has to be created after the attempt
        // has filled the port table. A request reaching the simulator proves that it used 6060.
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.2"));
        heartbeat.start();
        QVERIFY(!sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}}, 20000).isEmpty());
        heartbeat.stop();
        NO_VIOLATIONS(sim);
    }

    // A receiver that refuses the PIN: the search goes on to the next
    // candidate (here the /24's ".1", where a receiver of another address
    // answers) and ends in the error when none accepts.
    void refusedCodeTriesNextCandidate()
    {
        ReceiverSim sim;
        QVERIFY2(sim.start(oneIdentity({{"address", "127.0.5.1"}}), {"--settings-ini", settingsIniPath()}),
                 qPrintable(sim.errorString()));
        const QString pin = QString::number(addressCodeConstants().k6 - 2);   // stands for 127.0.0.2
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(pin);
        QVERIFY(recorder.waitFor("finished"));
        QCOMPARE(recorder.events, (QStringList{"connecting", "server error", "finished"}));
        const QList<QJsonObject> checks =
            sim.events({{"service", "command"}, {"event", "request"}, {"command", "CHECKPASSWORD"}});
        // Exactly one check arrives, since only the second candidate has a receiver. A refused
        // check has null in "accepted", an accepted one a text, as connectPaths() expects.
        QCOMPARE(checks.size(), 1);
        QVERIFY(checks.first().value("accepted").isNull());
        NO_VIOLATIONS(sim);
    }

    void unreachable()
    {
        ReceiverSim sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        // Only the command service is stopped. The attempt fails for want of that port, not
        // because the whole receiver is missing.
        QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "command"}}).value("ok").toBool());
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(QStringLiteral("127.0.0.2"));
        QVERIFY(recorder.waitFor("finished"));
        QCOMPARE(recorder.events, (QStringList{"connecting", "server error", "finished"}));
    }

    // A cancelled attempt emits no result, even though the receiver answers.
    void cancelledAttempt()
    {
        ReceiverSim sim;
        QVERIFY2(sim.start(oneIdentity({{"command", QJsonObject{{"serverinfo", QJsonObject{{"delay_ms", 400}}}}}})),
                 qPrintable(sim.errorString()));
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        Recorder recorder(helper);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.2"));
        // Waiting for this request places the cancellation in the middle of the attempt: the
        // question has been asked, and the reply is held back for 400 ms.
        QVERIFY(!sim.waitEvent({{"service", "command"}, {"event", "request"}, {"command", "getServerInfo"}}).isEmpty());
        helper->cancelConnectEvent();
        QVERIFY(recorder.waitFor("finished"));
        QVERIFY(!sim.waitEvent({{"service", "command"}, {"event", "reply"}}, 20000).isEmpty());
        recorder.settle(300);
        // "finished" still arrives after a cancellation, so a caller can rely on it to end its
        // waiting state, but neither a result nor an error comes with it.
        QCOMPARE(recorder.events, (QStringList{"connecting", "finished"}));
        QVERIFY(!helper->isBusy());
    }

    // Receiver commands in heartbeat replies, and the reconnect rule.
    void heartbeat()
    {
        ReceiverSim sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        desktop_heartbeat::Timing timing;
        timing.requestIntervalMs = 100;
        timing.replyWaitMs = 150;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.2"), timing);
        // The name is set before start(), so the first request carries it. The line break is
        // dropped, which keeps "X: 1" inside the name where it would otherwise begin a line of its
        // own, and "%4" must arrive as typed and not be taken for a place marker.
        heartbeat.setClientNameReader([]() { return QString::fromUtf8("Caf\xc3\xa9 %4\r\nX: 1"); });
        QSignalSpy spy(&heartbeat, &desktop_heartbeat::signalCmdFromAirplay);
        heartbeat.start();
        const QJsonObject first = sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}});
        QCOMPARE(first.value("cseq").toInt(), 0);
        QCOMPARE(first.value("name").toString(), QString::fromUtf8("Caf\xc3\xa9 %4X: 1"));
        QCOMPARE(first.value("status").toString(), QStringLiteral("0"));

        // Each pair is the command pushed by the receiver and the value the client must signal for
        // it. The 0 of command 770 means that no signal may come.
        for (const auto &c : QList<QPair<int, int>>{{768, 34}, {769, 35}, {770, 0}}) {
            spy.clear();
            const int since = sim.mark();
            QVERIFY(sim.command({{"cmd", "push"}, {"service", "heartbeat"}, {"command", c.first}})
                        .value("ok")
                        .toBool());
            QVERIFY(!sim.waitEvent({{"service", "heartbeat"}, {"event", "reply"}}, 20000, since).isEmpty());
            // Two more requests mean that the client has moved on from the reply. Only then does
            // an empty spy show that command 770 was ignored and not merely still on its way.
            sim.waitEvents({{"service", "heartbeat"}, {"event", "request"}}, 2, 20000, sim.mark());
            if (c.second)
                QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 20000);
            else
                QCOMPARE(spy.size(), 0);
            if (c.second)
                QCOMPARE(spy.first().first().toInt(), c.second);
        }

        heartbeat.setStatus(true);
        QVERIFY(!sim.waitEvent({{"service", "heartbeat"}, {"event", "request"}, {"status", "1"}}).isEmpty());

        // Silence: six unanswered requests, then a new connection.
        const int since = sim.mark();
        // The mark was taken before the silence begins, so the "connected" event awaited next
        // can't be the one of the first connection.
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "heartbeat.mode"}, {"value", "silent"}}).value("ok").toBool());
        QVERIFY(!sim.waitEvent({{"service", "heartbeat"}, {"event", "connected"}}, 20000, since).isEmpty());
        heartbeat.stop();
        NO_VIOLATIONS(sim);
    }

    // The client reads the codes that the simulator's receivers show, for a
    // table of addresses and for constants a deployment sets.
    void codesTable()
    {
        // The PIN carries only the last two parts of an address, which is why each row names a
        // local address that supplies the first two.
        struct Row {
            const char *address;
            const char *local;   // an address of the client in the same /16
            int k6;
            quint32 c8;
        };
        const Row rows[] = {
            {"127.0.0.2", "127.0.5.5", 842150, 2654435769u},
            {"192.168.1.20", "192.168.7.3", 842150, 2654435769u},
            {"10.0.255.254", "10.0.0.9", 842150, 2654435769u},
            {"172.16.0.0", "172.16.9.9", 842150, 2654435769u},
            {"192.168.1.20", "192.168.7.3", 700000, 12345u},
            {"8.8.4.4", "8.8.0.1", 65535, 4294967295u},
        };
        // One simulator process computes every row with its own code module.
        QString script = QStringLiteral("import json,sys; sys.path.insert(0, sys.argv[1]); from sim import codes; "
                                        "print(json.dumps([[codes.pin_for(a, k), codes.code8_for(a, c, h)] "
                                        "for a, k, c, h in json.loads(sys.argv[2])]))");
        QJsonArray input;
        for (const Row &row : rows) {
            // The lowest and the highest part that an 8-letter code can carry for every address.
            // C8 is passed as a double, the number type of JSON, which holds any 32-bit value
            // exactly.
            for (int high : {0, 47})
                input.append(QJsonArray{row.address, row.k6, double(row.c8), high});
        }
        QProcess codes;
        // After -c Python puts the folder in sys.argv[1], from which the code module is imported,
        // and the table in sys.argv[2]. It prints one pair of PIN and code for each entry, in the
        // order of the input.
        codes.start(QStringLiteral("python3"),
                    {"-c", script, testenv::sourceDir() + "/tests/receiver_sim",
                     QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))});
        QVERIFY(codes.waitForFinished(20000));
        const QJsonArray shown = QJsonDocument::fromJson(codes.readAllStandardOutput()).array();
        // Should the script fail, its output parses to an empty array and the loop would pass
        // without a single check. The comparison with the input size prevents that.
        QCOMPARE(shown.size(), input.size());
        for (int i = 0; i < shown.size(); ++i) {
            // Every row was entered twice, once per high part, so entries 0 and 1 belong to row 0,
            // entries 2 and 3 to row 1.
            const Row &row = rows[i / 2];
            {
                // The block ends the QSettings object and thereby writes the file before the
                // client decodes with these constants.
                QSettings settings(settingsIniPath(), QSettings::IniFormat);
                settings.setValue(QStringLiteral("codes/k6"), row.k6);
                settings.setValue(QStringLiteral("codes/c8"), QString::number(row.c8));
            }
            const QString pin = shown.at(i).toArray().at(0).toString();
            const QString code8 = shown.at(i).toArray().at(1).toString();
            const QString what = QStringLiteral("%1 (K6 %2, C8 %3): PIN %4, code %5")
                                     .arg(row.address).arg(row.k6).arg(row.c8).arg(pin, code8);
            QVERIFY2(pin.size() == 6 && code8.size() == 8, qPrintable(what));
            QVERIFY2(codeToIp(pin, QLatin1String(row.local)) == QLatin1String(row.address), qPrintable(what));
            // No local address is needed here, because eight letters hold all 32 bits.
            QVERIFY2(codeToIp(code8, QString()) == QLatin1String(row.address), qPrintable(what));
            QVERIFY2(eightLetterCodeToIp(code8.toLower().toUpper()) == QLatin1String(row.address), qPrintable(what));
        }
    }

private:
    // Held by pointer because the simulator can start only in initTestCase(), once the network
    // check has passed and the settings path is known.
    std::unique_ptr<ReceiverSim> m_sim;
    testenv::PrivateDataFolder m_dataFolder;
};

QTEST_GUILESS_MAIN(TestConnectE2E)
#include "tst_connect_e2e.moc"
