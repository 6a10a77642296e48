/*
 * Drives the singleton ConnectServerHelper through typed text, list picks and command-line
 * connects, and checks the signals it emits and the requests it sends. FakeCommandPort peers on
 * loopback addresses play the receivers, with replies set per command before the attempt starts,
 * and a Recorder made on the helper collects events and results from then on. An exchange runs
 * apart from the test's own thread, so the tests wait for an event and then often settle for a
 * moment to catch extra ones. The helper, the port table and the device registry are shared
 * between tests, so whatever a test changes there has to be put back, by the test or by cleanup().
 */
#include "connect/addresscodes.h"
#include "connect/connectserverhelper.h"
#include "connect/deviceregistry.h"
#include "core/datafolder.h"
#include "core/logger.h"
#include "core/socketporttool.h"
#include "tests/support/catalogue.h"
#include "tests/support/connectrecorder.h"
#include "tests/support/fakecommandport.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QtTest>

namespace {

using Recorder = testenv::ConnectRecorder;
using Result = testenv::ConnectResult;

// The feature text is hexadecimal: typedText() expects 0x300000 to show up as isKelvadonPro and
// isPreviewV2. Bit 6 (password), bit 24 (ask the receiver) and bit 28 (moved ports) are clear, so
// this reply gives havePassword false and leads to no getListenedPort request.
const QByteArray kInfo = "{\"name\":\"Room 5\",\"feature\":\"300000\"}";   // bits 20 and 21

} // namespace

class TestConnectServerHelper : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_dataFolder.install());
        // The single blank that addressReplies() expects as the name of a nameless receiver comes
        // from the catalogue; without it the source text "unknow device" would be shown.
        QVERIFY(testenv::installEnglishCatalogue(m_translator));
        // The second number is how long an exchange waits for a reply. It is short here so that
        // silent peers do not hold up the run; tests that need longer waits set their own timing.
        ConnectServerHelper::instance()->setTiming(testenv::shortConnectTiming(1000, 400));
        ConnectServerHelper::instance()->setLocalAddressProvider([]() { return QStringList{"127.0.9.9"}; });
    }
    // QtTest runs this after each test function and each data row, a failed one included, so a
    // failure in the middle of an exchange does not disturb the next row.
    void cleanup()
    {
        // No exchange may leak into the next test.
        QVERIFY(testenv::processEventsUntil([] { return !ConnectServerHelper::instance()->isBusy(); }, 20000));
        // Undoes the long waits set by holdPasswordSetting() and cancelCodeSearch(). The local
        // address provider is not reset here, so a test that replaces it puts it back itself.
        ConnectServerHelper::instance()->setTiming(testenv::shortConnectTiming(1000, 400));
    }

    // Typed text: which path it takes and what the window hears.
    void typedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<bool>("byIp");
        // The code exactly as typed, handed on with the result, or empty for a typed address. Rows
        // that expect no result leave ip, byIp and pincode blank, because typedText() returns
        // before it reads them.
        QTest::addColumn<QString>("pincode");
        QTest::addColumn<QList<QByteArray>>("requests");   // seen by 127.0.0.3 and 127.0.0.4
        // The second argument is 5 here and 9 in refusedCode(), and both codes must lead to
        // 127.0.0.3.
        const QString letters = encodeWithHigh(QStringLiteral("127.0.0.3"), 5);
        const QString pin = QString::number(addressCodeConstants().k6 - 4);   // decodes to a host ending in .4
        const QStringList ok{"connecting", "result", "finished"};
        const QByteArray info = "getServerInfo\r\n1\r\n\r\n";
        QTest::newRow("8 upper-case letters")
            << letters << ok << "127.0.0.3" << false << letters
            << QList<QByteArray>{"CHECKPASSWORD\r\n" + letters.toLatin1() + "\r\n\r\n", info};
        // The address comes from the upper-case form; the check carries the text as typed.
        QTest::newRow("8 lower-case letters")
            << letters.toLower() << ok << "127.0.0.3" << false << letters.toLower()
            << QList<QByteArray>{"CHECKPASSWORD\r\n" + letters.toLower().toLatin1() + "\r\n\r\n", info};
        QTest::newRow("6 digits") << pin << ok << "127.0.0.4" << false << pin
                                  << QList<QByteArray>{"CHECKPASSWORD\r\n" + pin.toLatin1() + "\r\n\r\n", info};
        // An address takes the other exchange: it asks for the password setting where a code would
        // be checked, so byIp is true and there is no pincode.
        QTest::newRow("typed address")
            << "127.0.0.3" << ok << "127.0.0.3" << true << ""
            << QList<QByteArray>{"GETPASSWORDCONFIG\r\nvexora\r\n\r\n", info};
        // Text that is neither an address nor a code is turned down before any request goes out.
        // The window still hears "connecting" first and "finished" last, so its loading state is
        // closed.
        const QStringList invalid{"connecting", "ip error", "finished"};
        QTest::newRow("5 digits") << pin.left(5) << invalid << "" << false << "" << QList<QByteArray>{};
        QTest::newRow("7 digits") << pin + "1" << invalid << "" << false << "" << QList<QByteArray>{};
        QTest::newRow("words") << "living room" << invalid << "" << false << "" << QList<QByteArray>{};
        // An address among other characters is used whole, so it cannot be reached.
        QTest::newRow("address with a letter") << "127.0.0.3x" << QStringList{"connecting", "server error", "finished"}
                                               << "" << false << "" << QList<QByteArray>{};
        // Eight characters are treated as a letter code even with an underscore among them, so the
        // failure shows as a server error and not as an ip error. No peer gets a request.
        QTest::newRow("odd letter code") << "ABCDEFG_" << QStringList{"connecting", "server error", "finished"}
                                         << "" << false << "" << QList<QByteArray>{};
    }
    void typedText()
    {
        QFETCH(QString, text);
        FakeCommandPort peer3(QStringLiteral("127.0.0.3"));
        FakeCommandPort peer4(QStringLiteral("127.0.0.4"));
        // Both peers can answer both kinds of exchange, so a wrong choice of address or path shows
        // up as an unexpected request or result and not as a timeout.
        for (FakeCommandPort *peer : {&peer3, &peer4}) {
            QVERIFY(peer->isListening());
            peer->setReply("CHECKPASSWORD", QByteArray("success"));
            peer->setReply("GETPASSWORDCONFIG", QByteArray("none"));
            peer->setReply("getServerInfo", kInfo);
        }
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(text);
        QVERIFY(recorder.waitFor("finished"));
        recorder.settle(50);
        QTEST(recorder.events, "events");
        // At most one peer is contacted in a row, so joining the two lists keeps the order of
        // sending. The joined list does not tell which peer was asked; the ip column does that.
        QTEST(peer3.requests() + peer4.requests(), "requests");
        QVERIFY(logText().contains(QStringLiteral("ip is")) || recorder.events.contains("ip error"));
        QVERIFY2(!logText().contains(text, Qt::CaseInsensitive) || text.startsWith("127."),
                 "a typed code reached the log");
        if (recorder.results.isEmpty())
            return;
        const Result &r = recorder.results.first();
        QTEST(r.ip, "ip");
        QTEST(r.byIp, "byIp");
        QTEST(r.pincode, "pincode");
        QCOMPARE(r.name, QStringLiteral("Room 5"));
        QVERIFY(r.isKelvadonPro);
        QVERIFY(r.isPreviewV2);
        QVERIFY(!r.havePassword);
        QVERIFY(!r.byCmd);
    }

    // A pick from the list answers at once unless bit 24 or 28 asks for a query.
    void listPick()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("GETPASSWORDCONFIG", QByteArray("password"));
        peer.setReply("getServerInfo", QByteArray("{\"name\":\"Asked\",\"feature\":\"1100040\"}"));
        ConnectServerHelper *helper = ConnectServerHelper::instance();

        Recorder direct(helper);
        // 0x100040 is bits 20 and 6, so isKelvadonPro and havePassword come from the listed text
        // alone, and neither query bit is set.
        helper->on_clicked_connect_device(QStringLiteral("127.0.0.3"), QStringLiteral("Listed"),
                                          QStringLiteral("100040"));
        // Compared right after the call, without waiting: a direct pick emits its result before
        // on_clicked_connect_device() returns.
        QCOMPARE(direct.events, QStringList{"result"});   // no loading signals
        QCOMPARE(direct.results.first().name, QStringLiteral("Listed"));
        QVERIFY(direct.results.first().havePassword);
        QVERIFY(direct.results.first().isKelvadonPro);
        QVERIFY(!direct.results.first().byIp);

        Recorder clear(helper);
        // 0x80000000 is bit 31 alone, the top bit of a 32-bit value. It asks for no query and must
        // not be mistaken for one of the three flags.
        helper->on_clicked_connect_device(QStringLiteral("127.0.0.3"), QStringLiteral("Big"),
                                          QStringLiteral("80000000"));
        QCOMPARE(clear.events, QStringList{"result"});
        const Result &c = clear.results.first();
        QVERIFY(!c.havePassword && !c.isKelvadonPro && !c.isPreviewV2);
        // Covers both picks above: neither sent anything to the receiver.
        QVERIFY(peer.requests().isEmpty());

        Recorder queried(helper);
        // 0x1000040 is bits 24 and 6, so the receiver is asked. Bit 20 is clear in the listed
        // text, so isKelvadonPro below can only come from the reply's 1100040, just as the name
        // "Asked" does.
        helper->on_clicked_connect_device(QStringLiteral("127.0.0.3"), QStringLiteral("Listed"),
                                          QStringLiteral("1000040"));
        QVERIFY(queried.waitFor("finished"));
        QCOMPARE(queried.events, (QStringList{"connecting", "result", "finished"}));
        QCOMPARE(peer.commands(), (QList<QByteArray>{"GETPASSWORDCONFIG", "getServerInfo"}));
        const Result &q = queried.results.first();
        QCOMPARE(q.name, QStringLiteral("Asked"));
        QVERIFY(q.havePassword);
        QVERIFY(q.isKelvadonPro);
        QVERIFY(!q.byIp);   // a list pick, although it took the address path
    }

    // The address exchange reads the password setting, then the information.
    void addressReplies_data()
    {
        QTest::addColumn<QByteArray>("passwordConfig");
        QTest::addColumn<QByteArray>("info");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("havePassword");
        QTest::addColumn<bool>("isKelvadonPro");
        const QStringList ok{"connecting", "result", "finished"};
        // The information's bit 6 replaces the password setting's answer.
        QTest::newRow("password setting, bit 6 clear") << QByteArray("password") << QByteArray(kInfo) << ok
                                                       << "Room 5" << false << true;
        // 0x40 is bit 6, so havePassword is true although the password setting was empty. The name
        // arrives wrapped in quotation marks of its own, and these are stripped to leave Q.
        QTest::newRow("no password setting, bit 6 set")
            << QByteArray() << QByteArray("{\"name\":\"\\\"Q\\\"\",\"feature\":\"40\"}") << ok << "Q" << true << false;
        // A bare JSON number is read by its digits and then as hexadecimal: 100000 becomes
        // 0x100000, which is bit 20. Taken as a decimal value it would be 0x186A0, with bit 20
        // clear, and isKelvadonPro would be false.
        QTest::newRow("numbers are texts") << QByteArray() << QByteArray("{\"name\":7,\"feature\":100000}") << ok
                                           << "7" << false << true;
        // No information: a receiver without a name, flags clear.
        QTest::newRow("no information") << QByteArray("password") << QByteArray() << ok
                                        << " " << true << false;
        // Without information there is no bit 6 to override the password setting, so havePassword
        // follows that setting: true in the row above, false here.
        QTest::newRow("no information, no password setting")
            << QByteArray() << QByteArray() << ok << " " << false << false;
        // An empty information reply still gives a result, but one that is present and unusable
        // ends the exchange with neither a result nor an error signal. The next two rows follow
        // the same rule.
        QTest::newRow("unusable JSON") << QByteArray("password") << QByteArray("{\"name\":")
                                       << QStringList{"connecting", "finished"} << "" << false << false;
        QTest::newRow("no feature key") << QByteArray() << QByteArray("{\"name\":\"x\"}")
                                        << QStringList{"connecting", "finished"} << "" << false << false;
        QTest::newRow("not an object") << QByteArray() << QByteArray("[1,2]")
                                       << QStringList{"connecting", "finished"} << "" << false << false;
    }
    void addressReplies()
    {
        QFETCH(QByteArray, passwordConfig);
        QFETCH(QByteArray, info);
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("GETPASSWORDCONFIG", passwordConfig);
        peer.setReply("getServerInfo", info);
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        QVERIFY(recorder.waitFor("finished"));
        recorder.settle(50);
        QTEST(recorder.events, "events");
        // The rows with unusable information end here; their name and flag columns are only
        // fillers.
        if (recorder.results.isEmpty())
            return;
        const Result &r = recorder.results.first();
        QTEST(r.name, "name");
        QTEST(r.havePassword, "havePassword");
        QTEST(r.isKelvadonPro, "isKelvadonPro");
        QVERIFY(r.byIp);
    }

    // Bit 28: the receiver's moved ports replace the defaults. A list pick
    // resets the table; a command-line connect keeps it.
    void movedPorts()
    {
        socketPortTool *ports = socketPortTool::instance();
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("GETPASSWORDCONFIG", QByteArray());
        // 0x10100000 is bits 28 and 20. Bit 28 is what makes the helper send the third request,
        // for the moved ports.
        peer.setReply("getServerInfo", QByteArray("{\"name\":\"M\",\"feature\":\"10100000\"}"));
        // The blank at the end belongs to the command name and has to match what the helper sends.
        // Each key is a default port and each value its replacement, given once as a number and
        // once as text to show that both are accepted. 51040 is not in the map, so the RTSP port
        // keeps its default.
        peer.setReply("getListenedPort ",
                      QByteArray("{\"hasChanged\":true,\"ports\":{\"51060\":6060,\"57395\":\"7395\"}}"));
        ConnectServerHelper *helper = ConnectServerHelper::instance();

        Recorder typed(helper);
        // A value that is neither the default nor in the reply, so finding 6060 afterwards proves
        // that the exchange wrote the port.
        ports->setHeartbeatPort(1);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        QVERIFY(typed.waitFor("finished"));
        QCOMPARE(peer.commands(), (QList<QByteArray>{"GETPASSWORDCONFIG", "getServerInfo", "getListenedPort "}));
        QCOMPARE(ports->getHeartbeatPort(), 6060);
        QCOMPARE(ports->getMessengerPort(), 7395);
        QCOMPARE(ports->getRtspPort(), 51040);

        Recorder pick(helper);
        // Feature 0 has no query bit, so the pick is answered directly and nothing moves the ports
        // again: the heartbeat port goes from 6060 back to 51060 and stays there.
        helper->on_clicked_connect_device(QStringLiteral("127.0.0.3"), QStringLiteral("L"), QStringLiteral("0"));
        QCOMPARE(ports->getHeartbeatPort(), 51060);

        // Command line: the table is not reset, the moved ports still apply.
        peer.clear();
        // The reply does not mention the RTSP port, so 4444 survives only if the command-line
        // connect leaves the table alone; a reset would bring back 51040.
        ports->setRtspPort(4444);
        Recorder cmd(helper);
        helper->connectByCmd(QStringLiteral("127.0.0.3"), QStringLiteral("123456"));
        QVERIFY(cmd.waitFor("finished"));
        QCOMPARE(cmd.events, (QStringList{"connecting", "result", "finished"}));
        QVERIFY(cmd.results.first().byCmd);
        QVERIFY(!cmd.results.first().byIp);
        QCOMPARE(cmd.results.first().pincode, QString());   // the code is not used here
        QCOMPARE(ports->getRtspPort(), 4444);
        QCOMPARE(ports->getHeartbeatPort(), 6060);
        // The table is a singleton, so the moved ports and 4444 would otherwise carry over into
        // later tests.
        ports->resetPorts();
    }

    // A typed address or a command-line target that is on the found list
    // and needs no query is answered from the list.
    void listShortcut()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("GETPASSWORDCONFIG", QByteArray());
        peer.setReply("getServerInfo", kInfo);
        DeviceRegistry *registry = DeviceRegistry::instance();
        struct Clear {
            DeviceRegistry *registry;
            ~Clear() { registry->clearDevices(); }
        } clear{registry};
        registry->updateAvailableDevices(
            {{QStringLiteral("Listed"), QStringLiteral("127.0.0.3"), QStringLiteral("100040")}});
        ConnectServerHelper *helper = ConnectServerHelper::instance();

        Recorder typed(helper);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        // Waits for "result" and not for "finished", which is never emitted here and would run
        // into the timeout. The settling afterwards is what shows that it stays away.
        QVERIFY(typed.waitFor("result"));
        typed.settle(100);
        QCOMPARE(typed.events, (QStringList{"connecting", "result"}));   // no finish on this path
        QCOMPARE(typed.results.first().name, QStringLiteral("Listed"));
        QVERIFY(typed.results.first().havePassword);
        QVERIFY(typed.results.first().byIp);

        Recorder cmd(helper);
        helper->connectByCmd(QStringLiteral("127.0.0.3"), QString());
        QVERIFY(cmd.waitFor("result"));
        // Holds for the typed address and the command-line connect together: the list answered
        // both.
        QVERIFY(peer.requests().isEmpty());

        // An entry that needs a query is asked.
        registry->updateAvailableDevices(
            {{QStringLiteral("Listed"), QStringLiteral("127.0.0.3"), QStringLiteral("1000000")}});
        // The new feature text replaced the row for the same address, and 0x1000000 is bit 24. The
        // name therefore changes from "Listed" to the "Room 5" of the reply.
        Recorder queried(helper);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        QVERIFY(queried.waitFor("finished"));
        QCOMPARE(queried.results.first().name, QStringLiteral("Room 5"));
        // The password setting and the information. kInfo has bit 28 clear, so there is no third
        // request for ports.
        QCOMPARE(peer.commands().size(), 2);
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("typed address") << "127.0.0.9";
        QTest::newRow("8 letters") << encodeWithHigh(QStringLiteral("127.0.0.9"), 0);
        QTest::newRow("6 digits, no candidate answers") << QString::number(addressCodeConstants().k6 - 9);
    }
    void unreachable()
    {
        QFETCH(QString, text);
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(text);
        QVERIFY(recorder.waitFor("finished"));
        recorder.settle(50);
        QCOMPARE(recorder.events, (QStringList{"connecting", "server error", "finished"}));
    }

    void refusedCode()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("CHECKPASSWORD", QByteArray("fail"));
        // Never asked for, as the last check shows. It is set so that a helper that ignored the
        // refusal would produce a result and fail the test.
        peer.setReply("getServerInfo", kInfo);
        Recorder recorder(ConnectServerHelper::instance());
        ConnectServerHelper::instance()->on_btn_enter_clicked(encodeWithHigh(QStringLiteral("127.0.0.3"), 9));
        QVERIFY(recorder.waitFor("finished"));
        QCOMPARE(recorder.events, (QStringList{"connecting", "server error", "finished"}));
        QCOMPARE(peer.commands(), QList<QByteArray>{"CHECKPASSWORD"});
    }

    void candidates()
    {
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        // 3 * 256 + 4 = 772 stands for 3.4, so both lower bytes of the code take part in the
        // expected addresses.
        const QString pin = QString::number(addressCodeConstants().k6 - (3 * 256 + 4));
        helper->setLocalAddressProvider([]() { return QStringList{"192.168.1.23", "10.0.5.7"}; });
        QCOMPARE(helper->candidateIpsForCode(pin),
                 (QStringList{"192.168.3.4", "192.168.1.1", "10.0.3.4", "10.0.5.1"}));
        // Two addresses in one /16 give the same code address twice.
        helper->setLocalAddressProvider([]() { return QStringList{"127.0.9.9", "127.0.8.8"}; });
        const QString pin4 = QString::number(addressCodeConstants().k6 - 4);
        QCOMPARE(helper->candidateIpsForCode(pin4), (QStringList{"127.0.0.4", "127.0.9.1", "127.0.0.4", "127.0.8.1"}));

        // ... and both are tried.
        FakeCommandPort peer(QStringLiteral("127.0.0.4"));
        // Any answer but "success" counts as a refusal here, so the search goes on past this peer
        // and comes back to it as the third candidate.
        peer.setReply("CHECKPASSWORD", QByteArray("no"));
        Recorder recorder(helper);
        helper->on_btn_enter_clicked(pin4);
        QVERIFY(recorder.waitFor("finished"));
        QCOMPARE(recorder.events, (QStringList{"connecting", "server error", "finished"}));
        QCOMPARE(peer.connectionCount(), 2);
        helper->setLocalAddressProvider([]() { return QStringList{"127.0.9.9"}; });
    }

    // A cancelled exchange ends after its current wait and emits no result,
    // even when the reply comes afterwards, and even when a later attempt
    // starts meanwhile.
    void cancelAddressExchange()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        holdPasswordSetting(peer, helper);
        Recorder recorder(helper);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        // The click only starts the attempt on another thread. The cancel has to wait until the
        // exchange is running, or it would not test what happens to one in progress.
        QTRY_VERIFY_WITH_TIMEOUT(helper->isBusy(), 20000);
        helper->cancelConnectEvent();
        // A second attempt while the first still runs starts nothing, and
        // must not revive the first.
        const int dropped = droppedAttempts();
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        QVERIFY(testenv::processEventsUntil([&] { return droppedAttempts() > dropped; }, 20000));
        peer.release();
        QVERIFY(recorder.waitFor("finished"));
        recorder.settle(600);
        // The dropped attempt adds its own "connecting" but no "finished"; the single "finished"
        // belongs to the first exchange. A "result" here would mean that the second click had
        // lifted the cancel.
        QCOMPARE(recorder.events, (QStringList{"connecting", "connecting", "finished"}));
        QVERIFY(!helper->isBusy());
    }

    // An attempt refused because another one runs must not take over the
    // cancel mark: a cancel after it still reaches the running exchange.
    void cancelAfterARefusedAttempt()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        holdPasswordSetting(peer, helper);
        Recorder recorder(helper);
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        QTRY_VERIFY_WITH_TIMEOUT(helper->isBusy(), 20000);
        // Read before the click, because the log keeps the lines of earlier tests and only an
        // increase shows that this attempt was dropped.
        const int dropped = droppedAttempts();
        helper->on_btn_enter_clicked(QStringLiteral("127.0.0.3"));
        QVERIFY(testenv::processEventsUntil([&] { return droppedAttempts() > dropped; }, 20000));
        // The cancel comes only after the second attempt is known to be dropped, and before the
        // reply is released, so the running exchange is still waiting when it is marked.
        helper->cancelConnectEvent();
        peer.release();
        QVERIFY(recorder.waitFor("finished"));
        recorder.settle(600);
        QCOMPARE(recorder.events, (QStringList{"connecting", "connecting", "finished"}));
        QVERIFY(!helper->isBusy());
    }

    // Real waits: a cancel during the code search stops it after the
    // current wait; no further candidate is tried and busy clears. (The
    // limits only catch a search that never ends.)
    void cancelCodeSearch()
    {
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        // The default waits replace the short ones, so the first candidate is still waiting for
        // its answer when the cancel arrives.
        helper->setTiming(ConnectServerHelper::Timing());
        helper->setLocalAddressProvider([]() { return QStringList{"127.0.9.9", "127.0.8.8"}; });
        FakeCommandPort first(QStringLiteral("127.0.0.4"));   // never answers the check
        FakeCommandPort second(QStringLiteral("127.0.9.1"));
        // This second candidate would accept the code, so a search that went on after the cancel
        // would end in a result and a connection here.
        second.setReply("CHECKPASSWORD", QByteArray("success"));
        second.setReply("getServerInfo", kInfo);
        Recorder recorder(helper);
        helper->on_btn_enter_clicked(QString::number(addressCodeConstants().k6 - 4));
        // Once the check has reached the first peer, the search is surely inside that candidate's
        // wait.
        QTRY_COMPARE_WITH_TIMEOUT(first.requests().size(), 1, 20000);
        QElapsedTimer timer;
        timer.start();
        helper->cancelConnectEvent();
        QVERIFY(recorder.waitFor("finished", 20000));
        QVERIFY(timer.elapsed() < 20000);
        QVERIFY(!helper->isBusy());
        recorder.settle(200);
        // A cancelled search ends with "finished" alone, whereas one that runs out of candidates
        // also reports a server error.
        QCOMPARE(recorder.events, (QStringList{"connecting", "finished"}));
        QCOMPARE(second.connectionCount(), 0);
        helper->setLocalAddressProvider([]() { return QStringList{"127.0.9.9"}; });
    }

    // Every catalogue shows a receiver without a name as a blank.
    void blankNameInEveryCatalogue()
    {
        for (const char *language : {"en", "es", "ja", "pl", "pt", "ru", "tw", "vi", "zh"}) {
            QTranslator translator;
            QVERIFY2(translator.load(QStringLiteral(":/lang/%1.qm").arg(QLatin1String(language))), language);
            // The key must match the source text letter for letter, spelling included. A catalogue
            // without the entry returns an empty string, which differs from the blank and fails
            // the comparison.
            QCOMPARE(translator.translate("ConnectServerHelper", "unknow device"), QStringLiteral(" "));
        }
    }

    void historySignals()
    {
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        QSignalSpy show(helper, &ConnectServerHelper::showIPConnectHistorySignal);
        QSignalSpy hide(helper, &ConnectServerHelper::hideIPConnectHistorySignal);
        // Both calls emit directly, so the spies are filled without running the event loop, and
        // the typed text reaches the signal unchanged.
        helper->showIPConnectHistory(QStringLiteral("192.1"));
        helper->hideIPConnectHistory();
        QCOMPARE(show.size(), 1);
        QCOMPARE(show.first().first().toString(), QStringLiteral("192.1"));
        QCOMPARE(hide.size(), 1);
    }

private:
    // The password setting is answered only when the test releases it, and
    // the exchange waits for it that long: whatever the test does before the
    // release surely falls inside the exchange, however slow the machine.
    static void holdPasswordSetting(FakeCommandPort &peer, ConnectServerHelper *helper)
    {
        // The caller has to call peer.release(), otherwise the exchange sits out its full wait.
        FakeCommandPort::Reply held;
        held.first = "none";
        held.held = true;
        peer.setReply("GETPASSWORDCONFIG", held);
        // With usable information ready, an exchange that missed its cancel would go on to emit a
        // result, which is what the cancel tests look for.
        peer.setReply("getServerInfo", kInfo);
        helper->setTiming(testenv::shortConnectTiming(1000, 60000));
    }

    // Attempts that found an exchange running (each is decided on its own
    // thread, some time after its click).
    int droppedAttempts() const { return m_log.linesWith({QStringLiteral("this attempt is dropped")}).size(); }

    // Everything the program logs, to prove that no code reaches the log.
    QString logText() const { return m_log.lines().join(QLatin1Char('\n')); }

    testenv::PrivateDataFolder m_dataFolder;
    // Installing a translator does not hand over ownership, so it is a member and lives through
    // all the tests.
    QTranslator m_translator;
    testenv::LogCapture m_log;
};

// Creates a QCoreApplication without a GUI, which is enough for the events, timers and sockets
// used here.
QTEST_GUILESS_MAIN(TestConnectServerHelper)
#include "tst_connectserverhelper.moc"
