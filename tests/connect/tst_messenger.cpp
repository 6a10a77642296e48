// The JSON control channel: the written form, the parser's codes, the
// heartbeat miss counter, and whole conversations with the receiver
// simulator (which checks every line the client writes).

#include "connect/messenger.h"
#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "tests/support/eventwait.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");

// Every code the channel emits, as "code" or "code:value", in arrival order,
// with the time since the recorder was made.
class CodeRecorder : public QObject {
public:
    explicit CodeRecorder(Messenger *m)
    {
        clock.start();
        connect(m, QOverload<short, QString>::of(&Messenger::signalCmd), this,
                [this](short c, const QString &v) { add(QString("%1:%2").arg(c).arg(v)); });
        connect(m, QOverload<short, short>::of(&Messenger::signalCmd), this,
                [this](short c, short v) { add(QString("%1:%2").arg(c).arg(v)); });
        connect(m, QOverload<short>::of(&Messenger::signalCmd), this,
                [this](short c) { add(QString::number(c)); });
    }
    void add(const QString &code)
    {
        codes << code;
        all << code;
        times << clock.elapsed();
    }
    // Over everything recorded, also what was cleared from `codes`.
    int count(const QString &code) const { return all.count(code); }
    int indexOf(const QString &code) const { return codes.indexOf(code); }

    QStringList codes;
    QStringList all;
    QList<qint64> times;
    QElapsedTimer clock;
};

Messenger::Timing fast()
{
    Messenger::Timing t;
    t.connectTimeoutMs = 1500;
    t.heartbeatIntervalMs = 100;
    t.firstReannounceMs = 300;
    t.secondReannounceMs = 600;
    t.socket.connectWaitMs = 500;
    t.socket.readWaitMs = 20;
    t.socket.writeWaitMs = 50;
    t.socket.attemptSpacingMs = 100;
    return t;
}

QJsonObject identity(const QJsonObject &json)
{
    QJsonObject off{{"enabled", false}};
    return QJsonObject{{"identities",
                        QJsonArray{QJsonObject{{"json", json}, {"discovery", off}, {"rtsp", off}, {"video", off},
                                               {"audio", off}, {"cursor", off}, {"remote_input", off}}}}};
}

QJsonObject push(const QJsonObject &message)
{
    return QJsonObject{{"cmd", "push"}, {"service", "json"}, {"message", message}};
}

QJsonObject set(const QString &path, const QJsonValue &value)
{
    return QJsonObject{{"cmd", "set"}, {"path", path}, {"value", value}};
}

// The objects the client sent, as the simulator parsed them.
QList<QJsonObject> sent(testenv::ReceiverSim &sim, int since = 0)
{
    QList<QJsonObject> out;
    for (const QJsonObject &e : sim.events({{"service", "json"}, {"event", "message"}}, since))
        out << e.value("value").toObject();
    return out;
}

} // namespace

class TestMessenger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(dataFolder());
    }
    void cleanup()
    {
        QFile::remove(vexoraIniPath());
        socketPortTool::instance()->resetPorts();
    }

    void writtenForm_data()
    {
        QTest::addColumn<QJsonObject>("object");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("heartbeat") << QJsonObject{{"heartbeat", 3}} << QByteArray("{    \"heartbeat\": 3}");
        QTest::newRow("invitation reply, keys sorted")
            << QJsonObject{{"replyCastInvite", 2}, {"replayInviteCast", 1}}
            << QByteArray("{    \"replayInviteCast\": 1,    \"replyCastInvite\": 2}");
        QTest::newRow("upper case sorts first")
            << QJsonObject{{"clientName", "a\"b\n"}, {"Zeta", true}}
            << QByteArray("{    \"Zeta\": true,    \"clientName\": \"a\\\"b\\n\"}");
        QTest::newRow("non-ASCII as UTF-8") << QJsonObject{{"clientName", QString::fromUtf8("B\xc3\xbcro")}}
                                            << QByteArray("{    \"clientName\": \"B\xc3\xbcro\"}");
    }
    void writtenForm()
    {
        QFETCH(QJsonObject, object);
        QFETCH(QByteArray, line);
        QCOMPARE(Messenger::serialize(object), line);
    }

    // What the parser makes of received text, independent of the socket.
    void parser_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("codes");
        using S = QStringList;
        QTest::newRow("cast mode reported on change only")
            << S{"{\"castMode\":2}\n", "{\"castMode\":2}\n", "{\"castMode\":1}\n{\"castMode\":2}\n"}
            << S{"2:2", "2:1", "2:2"};
        QTest::newRow("mirror mode, multi-screen, cast state")
            << S{"{\"mirrorMode\":3}\n{\"multiScreen\":0}\n{\"castState\":\"1\"}\n{\"mirrorMode\":3}\n"}
            << S{"3:3", "4:0", "5:1"};
        QTest::newRow("-1 is the starting value, so it is not a change") << S{"{\"castMode\":-1}\n"} << S{};
        QTest::newRow("rotation range")
            << S{"{\"rotation\":361}\n{\"rotation\":-90}\n{\"rotation\":360}\n{\"rotation\":0}\n"}
            << S{"11:360", "11:0"};
        QTest::newRow("supportMirror 0/1 only") << S{"{\"supportMirror\":2}\n{\"supportMirror\":1}\n"} << S{"12:1"};
        QTest::newRow("device name on change; empty first name is no change")
            << S{"{\"deviceName\":\"\"}\n{\"deviceName\":\"Lobby\"}\n{\"deviceName\":\"Lobby\"}\n"}
            << S{"9:Lobby"};
        QTest::newRow("null values are ignored")
            << S{"{\"disconnectClient\":null,\"castMode\":null,\"inviteCast\":null}\n"} << S{};
        QTest::newRow("several keys in parser order")
            << S{"{\"replyExitFullscreen\":1,\"inviteCast\":\"Room\",\"rotation\":90,\"disconnectClient\":\"N\","
                 "\"castMode\":1,\"cancelCastInvite\":\"N\",\"replyCastRequest\":1}\n"}
            << S{"2:1", "1", "11:90", "6:1", "7:Room", "8", "14"};
        QTest::newRow("answers of cast requests pass through") << S{"{\"replyCastRequest\":\"2\"}\n"} << S{"6:2"};
        QTest::newRow("first replyClientInfo only") << S{"{\"replyClientInfo\":\"N\"}\n", "{\"replyClientInfo\":\"N\"}\n"}
                                                    << S{"0"};
        QTest::newRow("garbage and arrays are skipped")
            << S{"not json\n[1,2]\n\n{\"rotation\":90}\r\n"} << S{"11:90"};
        QTest::newRow("a number as invitation text") << S{"{\"inviteCast\":5}\n"} << S{"7:5"};
        // Refused before Qt parses them (Qt would leak the earlier value;
        // the sanitizer build's leak check watches this row).
        QTest::newRow("repeated keys are refused")
            << S{"{\"rotation\":90,\"x\":{\"a\":[1]},\"x\":{\"b\":[2]}}\n{\"castMode\":[1],\"castMode\":[2]}\n"}
            << S{};
    }
    void parser()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, codes);
        // Nobody listens on the control port here; the parser is fed directly.
        Messenger m(kReceiver, fast());
        CodeRecorder rec(&m);
        for (const QString &t : texts)
            m.dealStateMessage(t);
        QCOMPARE(rec.codes, codes);
    }

    // Code 10 comes with the twelfth unanswered heartbeat (number 11) and
    // every later one; addTimeOutCount moves that point 5 later; a reply
    // resets counter and limit.
    void heartbeatMisses()
    {
        Messenger m(kReceiver, fast());
        CodeRecorder rec(&m);
        auto beats = [&m, &rec](int n) {
            QStringList got;
            for (int i = 0; i < n; ++i) {
                rec.codes.clear();
                m.sendHeartbeat();
                got << (rec.codes.contains("10") ? "x" : ".");
            }
            return got.join(QString());
        };
        QCOMPARE(beats(13), QString("...........xx"));
        m.addTimeOutCount();
        QCOMPARE(beats(4), QString("...x"));
        m.dealStateMessage("{\"replyHeartbeat\":5}\n");
        QCOMPARE(beats(12), QString("...........x"));
        m.pause();
        QCOMPARE(beats(3), QString("..."));
    }

    // One whole session: announce, connected, heartbeats, requests with
    // their answers, invitation, rotation, name, a split line, disconnect.
    void conversation()
    {
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue("client_name", QString::fromUtf8("Zo\xc3\xab's PC"));
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(identity({})), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMessengerPort(sim.port("json"));

        Messenger m(kReceiver, fast());
        CodeRecorder rec(&m);
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("0"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("2:1") && rec.codes.contains("3:1"), 20000);
        const QJsonObject hello = sim.waitEvent({{"service", "json"}, {"event", "hello"}});
        QCOMPARE(hello.value("client_name").toString(), QString::fromUtf8("Zo\xc3\xab's PC"));
        // Heartbeat 0 goes out at once with the answer, then one per interval.
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "message"}, {"value", QJsonObject{{"heartbeat", 3}}}})
                     .isEmpty());

        struct Request {
            void (Messenger::*send)();
            int kind;
            QJsonValue reply;
        };
        const Request requests[] = {
            {&Messenger::sendRequestCast, 7, 1},
            {&Messenger::sendRequestFullScreenMsg, 8, 0},
            {&Messenger::sendRequestDEDerivoMsg, 9, 2},
        };
        for (const Request &r : requests) {
            QVERIFY(sim.command(set("json.cast_request", QJsonObject{{"reply", r.reply}, {"delay_ms", 50}}))
                        .value("ok").toBool());
            rec.codes.clear();
            (m.*r.send)();
            QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "cast_request"}, {"kind", r.kind}}).isEmpty());
            QTRY_COMPARE_WITH_TIMEOUT(rec.codes.filter(QRegularExpression("^6:")),
                                      QStringList{QString("6:%1").arg(r.reply.toInt())}, 20000);
        }
        // A request the receiver leaves unanswered, then withdrawn.
        QVERIFY(sim.command(set("json.cast_request", QJsonObject{{"reply", QJsonValue::Null}})).value("ok").toBool());
        rec.codes.clear();
        int mark = sim.mark();
        m.sendRequestCast();
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "cast_request"}}, 20000, mark).isEmpty());
        m.senCancelRequestMsg();
        QVERIFY(!sim.waitEvent({{"event", "message"}, {"value", QJsonObject{{"cancelCastRequest", "N"}}}}, 20000, mark)
                     .isEmpty());
        QTest::qWait(300);
        QVERIFY(rec.codes.filter(QRegularExpression("^6:")).isEmpty());

        // Invitation, its answers and its withdrawal.
        rec.codes.clear();
        QVERIFY(sim.command(push({{"inviteCast", "Meeting Room"}})).value("ok").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("7:Meeting Room"), 20000);
        mark = sim.mark();
        m.sendInviteCastAllowMsg();
        m.sendInviteCastDenyMsg();
        m.sendInviteCastTimeoutMsg();
        for (int reply : {1, 0, 2}) {
            QVERIFY(!sim.waitEvent({{"event", "message"},
                                    {"value", QJsonObject{{"replayInviteCast", 1}, {"replyCastInvite", reply}}}},
                                   20000, mark)
                         .isEmpty());
        }
        QVERIFY(sim.command(push({{"cancelCastInvite", "N"}})).value("ok").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("8"), 20000);

        // Rotation, name, a line cut in two TCP writes, full screen left.
        // Heartbeats pause meanwhile: their answers would land inside the
        // cut line.
        m.pause();
        const auto heartbeats = [&sim] {
            int n = 0;
            for (const QJsonObject &e : sim.events({{"service", "json"}, {"event", "message"}}))
                n += e.value("value").toObject().contains("heartbeat") ? 1 : 0;
            return n;
        };
        QVERIFY(testenv::waitUntilQuiet(heartbeats, 300) >= 0);
        rec.codes.clear();
        QVERIFY(sim.command(push({{"rotation", 90}})).value("ok").toBool());
        QVERIFY(sim.command(push({{"deviceName", "Lobby"}})).value("ok").toBool());
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "json"},
                             {"segments", QJsonArray{"{\"rotation\":", "180}\n"}}, {"delay_ms", 200}})
                    .value("ok").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(rec.codes.join(" "), QStringList({"11:90", "9:Lobby", "11:180"}).join(" "), 20000);
        m.resume();
        m.sendCancelFullScreenMsg();
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("14"), 20000);
        mark = sim.mark();
        QVERIFY(sim.command(push({{"reportInfo", "N"}})).value("ok").toBool());
        QVERIFY(!sim.waitEvent({{"event", "message"}, {"value", QJsonObject{{"replyInfo", "N"}}}}, 20000, mark).isEmpty());
        QVERIFY(sim.command(push({{"disconnectClient", "N"}})).value("ok").toBool());
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("1"), 20000);

        // The client's goodbye is written before its connection closes.
        mark = sim.mark();
        m.sendDisconnect();
        m.dealDisconnect();
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "closed"}}, 20000, mark).isEmpty());
        QVERIFY(!sim.events({{"event", "message"}, {"value", QJsonObject{{"disconnect", "N"}}}}, mark).isEmpty());
        QCOMPARE(rec.count("0"), 1);
        QCOMPARE(rec.count("13"), 0);
        QCOMPARE(sim.violations(), QList<QJsonObject>());
    }

    // After the receiver drops the connection the channel connects and
    // announces again; it stays connected (no second code 0) and the
    // heartbeat numbers go on.
    void reconnectAnnouncesAgain()
    {
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(identity({})), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMessengerPort(sim.port("json"));
        Messenger m(kReceiver, fast());
        CodeRecorder rec(&m);
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("0"), 20000);
        QVERIFY(sim.command({{"cmd", "close"}, {"service", "json"}}).value("ok").toBool());
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "hello"}, {"connection", 2}}).isEmpty());
        const int mark = sim.mark();
        QVERIFY(!sim.waitEvents({{"service", "json"}, {"event", "message"}, {"connection", 2}}, 3, 20000, mark).isEmpty());
        QCOMPARE(rec.count("0"), 1);
        QVERIFY(!rec.codes.contains("13"));
        QCOMPARE(sim.violations(), QList<QJsonObject>());
    }

    // A receiver that answers the moment the connection is up, before it
    // has heard the announce: the channel counts as connected and its
    // heartbeat runs.
    void answerBeforeTheAnnounce()
    {
        // The receiver runs on a thread of its own, so its answer can come
        // while the Messenger is still being built on this one.
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(0x7F000002); // 127.0.0.2
        QCOMPARE(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(listener, 1), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
        socketPortTool::instance()->setMessengerPort(ntohs(address.sin_port));
        std::atomic<int> heartbeats{0};
        std::atomic<bool> done{false};
        std::thread receiver([&] {
            const int peer = ::accept(listener, nullptr, nullptr);
            const char answer[] = "{\"replyClientInfo\":\"N\"}\n";
            ::write(peer, answer, sizeof answer - 1);
            QByteArray received;
            char buffer[4096];
            timeval tick{0, 100000};
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
            while (!done) {
                const ssize_t n = ::read(peer, buffer, sizeof buffer);
                if (n == 0)
                    break;
                if (n > 0) {
                    received.append(buffer, int(n));
                    heartbeats = received.count("\"heartbeat\"");
                }
            }
            ::close(peer);
        });
        {
            Messenger m(kReceiver, fast());
            CodeRecorder rec(&m);
            QTRY_VERIFY_WITH_TIMEOUT(heartbeats >= 3, 20000);
            QCOMPARE(rec.count("0"), 1);
        }
        done = true;
        receiver.join();
        ::close(listener);
    }

    // An answer that comes after the connect timeout still connects.
    void lateAnswerStillConnects()
    {
        testenv::ReceiverSim sim;
        // The answer comes well after the timeout, however slowly either side runs.
        QVERIFY2(sim.start(identity({{"hello_delay_ms", 3000}})), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMessengerPort(sim.port("json"));
        Messenger::Timing t = fast();
        t.connectTimeoutMs = 600;
        Messenger m(kReceiver, t);
        CodeRecorder rec(&m);
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("0"), 20000);
        QCOMPARE(rec.codes.first(), QString("13"));
        QVERIFY(!sim.waitEvent({{"service", "json"}, {"event", "message"}, {"value", QJsonObject{{"heartbeat", 2}}}})
                     .isEmpty());
    }

    // Real time: a receiver that never answers gets the announce at 0,
    // 3000 and 6000 ms, and the channel reports code 13 at 9000 ms.
    void silentReceiverInRealTime()
    {
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(identity({{"hello_reply", false}})), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMessengerPort(sim.port("json"));
        Messenger m(kReceiver);
        CodeRecorder rec(&m);
        // Never early; late by at most most of a second (a loaded machine
        // runs timers late), which still tells the three-second steps apart.
        QTRY_VERIFY_WITH_TIMEOUT(rec.codes.contains("13"), 20000);
        const qint64 at = rec.times.at(rec.indexOf("13"));
        QVERIFY2(at > 8600 && at < 9900, qPrintable(QString::number(at)));
        QCOMPARE(rec.codes, QStringList{"13"});
        const QList<QJsonObject> hellos = sim.events({{"service", "json"}, {"event", "hello"}});
        QCOMPARE(hellos.size(), 3);
        const double t0 = hellos.at(0).value("time").toDouble();
        for (int i : {1, 2}) {
            const double after = hellos.at(i).value("time").toDouble() - t0 - 3.0 * i;
            QVERIFY2(after > -0.4 && after < 0.9, qPrintable(QString::number(after)));
        }
        for (const QJsonObject &o : sent(sim))
            QVERIFY(!o.contains("heartbeat"));
        QCOMPARE(sim.violations(), QList<QJsonObject>());
    }
};

QTEST_GUILESS_MAIN(TestMessenger)
#include "tst_messenger.moc"
