// The API's connect helper against fake command ports on loopback: what each
// way of connecting answers, what it sends, and that one exchange runs at a
// time.

#include "api/connectdevicehelper.h"
#include "connect/addresscodes.h"
#include "connect/connectserverhelper.h"
#include "tests/support/eventwait.h"
#include "tests/support/fakecommandport.h"
#include "tests/support/testenv.h"

#include <QtTest>

#include <atomic>

namespace {

struct Result {
    int result = -1;
    QString ip;
    QString name;
    bool withAddress = false;
};

// Records every result of a helper.
class Results : public QObject {
public:
    explicit Results(ConnectDeviceHelper *helper)
    {
        connect(helper, qOverload<int, QString>(&ConnectDeviceHelper::connectResultSignal), this,
                [this](int r, const QString &name) { list.append({r, QString(), name, false}); });
        connect(helper, qOverload<int, QString, QString>(&ConnectDeviceHelper::connectResultSignal), this,
                [this](int r, const QString &ip, const QString &name) { list.append({r, ip, name, true}); });
        connect(helper, &ConnectDeviceHelper::checkPsResultSignal, this,
                [this](int r) { list.append({r, QString(), QString(), false}); });
    }
    bool wait(int count = 1) { return testenv::processEventsUntil([&] { return list.size() >= count; }, 20000); }
    QList<Result> list;
};

QByteArray info(const char *name, const char *feature)
{
    return QByteArray("{\"name\":\"") + name + "\",\"feature\":\"" + feature + "\"}";
}

} // namespace

class TestConnectDeviceHelper : public QObject {
    Q_OBJECT

    ConnectDeviceHelper::Timing fast()
    {
        ConnectDeviceHelper::Timing t;
        t.infoReplyMs = 500;
        t.letterReplyMs = 1500;
        t.pinReplyMs = 1500;
        t.passwordReplyMs = 1500;
        return t;
    }

private slots:
    void initTestCase() { REQUIRE_PRIVATE_NETWORK(); }

    // A typed address: 1, or 2 when the receiver's mask has the password
    // bit; 0 when nothing answers on the command port.
    void byAddress_data()
    {
        QTest::addColumn<QByteArray>("feature");
        QTest::addColumn<int>("expected");
        QTest::newRow("no password") << QByteArray("100000") << 1;
        QTest::newRow("password bit") << QByteArray("100040") << 2;
    }
    void byAddress()
    {
        QFETCH(QByteArray, feature);
        QFETCH(int, expected);
        FakeCommandPort port(QStringLiteral("127.0.0.6"));
        QVERIFY(port.isListening());
        port.setReply("getServerInfo", info("Box Six", feature.constData()));
        ConnectDeviceHelper helper;
        helper.setTiming(fast());
        Results results(&helper);
        QVERIFY(helper.connectDevice(QStringLiteral("127.0.0.6")));
        QVERIFY(results.wait());
        QCOMPARE(results.list.first().result, expected);
        QCOMPARE(results.list.first().name, QStringLiteral("Box Six"));
        QVERIFY(!results.list.first().withAddress);
    }

    // The result is out while the exchange still counts as running: whoever
    // hears it first hears it before a later request can be taken.
    void busyUntilTheResultIsOut()
    {
        FakeCommandPort port(QStringLiteral("127.0.0.6"));
        QVERIFY(port.isListening());
        port.setReply("getServerInfo", info("Box Six", "100000"));
        ConnectDeviceHelper helper;
        helper.setTiming(fast());
        std::atomic<int> busyAtResult{-1};
        connect(
            &helper, qOverload<int, QString>(&ConnectDeviceHelper::connectResultSignal), &helper,
            [&](int, const QString &) { busyAtResult = helper.isBusy() ? 1 : 0; }, Qt::DirectConnection);
        QVERIFY(helper.connectDevice(QStringLiteral("127.0.0.6")));
        QVERIFY(testenv::processEventsUntil([&] { return busyAtResult != -1; }, 20000));
        QCOMPARE(busyAtResult.load(), 1);
        QVERIFY(testenv::processEventsUntil([&] { return !helper.isBusy(); }, 20000));
    }

    void nothingListens()
    {
        ConnectDeviceHelper helper;
        helper.setTiming(fast());
        Results results(&helper);
        QVERIFY(helper.connectDevice(QStringLiteral("127.0.0.7")));
        QVERIFY(results.wait());
        QCOMPARE(results.list.first().result, 0);
        QCOMPARE(results.list.first().name, QString());
    }

    // An 8-letter code typed in lower case is decoded upper-cased and sent
    // as typed; accepted without information, the name stays empty. While
    // it runs, further requests are dropped without a result.
    void eightLetterCodeAndBusy()
    {
        FakeCommandPort port(QStringLiteral("127.0.0.6"));
        // The check is answered only once the requests below have been
        // made, so they surely fall inside the exchange.
        FakeCommandPort::Reply held;
        held.first = "success";
        held.held = true;
        port.setReply("CHECKPASSWORD", held);
        const QString code = encodeWithHigh(QStringLiteral("127.0.0.6"), 5).toLower();
        ConnectDeviceHelper helper;
        ConnectDeviceHelper::Timing timing = fast();
        timing.letterReplyMs = 20000;
        helper.setTiming(timing);
        Results results(&helper);
        QVERIFY(helper.connectDevice(code));
        QVERIFY(helper.isBusy());
        QVERIFY(!helper.connectDevice(QStringLiteral("127.0.0.6")));
        QVERIFY(!helper.checkPassword(QStringLiteral("127.0.0.6"), QStringLiteral("pw")));
        port.release();
        QVERIFY(results.wait());
        QVERIFY(!testenv::processEventsUntil([&] { return results.list.size() > 1; }, 1500));
        const Result r = results.list.first();
        QCOMPARE(r.result, 1);
        QCOMPARE(r.ip, QStringLiteral("127.0.0.6"));
        QCOMPARE(r.name, QString());
        QVERIFY(port.requests().first().startsWith("CHECKPASSWORD\r\n" + code.toLatin1() + "\r\n"));
        QVERIFY(!helper.isBusy());
    }

    // A 6-digit PIN tries its candidates in turn; the answer names the one
    // that accepted.
    void sixDigitCode()
    {
        FakeCommandPort gateway(QStringLiteral("127.0.9.1"));
        gateway.setReply("CHECKPASSWORD", "success");
        gateway.setReply("getServerInfo", info("Gateway Box", "0"));
        ConnectServerHelper::instance()->setLocalAddressProvider([] { return QStringList{"127.0.9.9"}; });
        ConnectDeviceHelper helper;
        helper.setTiming(fast());
        QCOMPARE(helper.candidateIpsForCode(QStringLiteral("123456")).last(), QStringLiteral("127.0.9.1"));
        Results results(&helper);
        QVERIFY(helper.connectDevice(QStringLiteral("123456")));
        QVERIFY(results.wait());
        QCOMPARE(results.list.first().result, 1);
        QCOMPARE(results.list.first().ip, QStringLiteral("127.0.9.1"));
        QCOMPARE(results.list.first().name, QStringLiteral("Gateway Box"));
        ConnectServerHelper::instance()->setLocalAddressProvider({});
    }

    void password_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("expected");
        QTest::newRow("accepted") << QByteArray("success") << 1;
        QTest::newRow("refused") << QByteArray("error") << 0;
        QTest::newRow("no answer") << QByteArray() << 0;
    }
    void password()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, expected);
        FakeCommandPort port(QStringLiteral("127.0.0.6"));
        if (!reply.isEmpty())
            port.setReply("CHECKPASSWORD", reply);
        ConnectDeviceHelper helper;
        helper.setTiming(fast());
        Results results(&helper);
        QVERIFY(helper.checkPassword(QStringLiteral("127.0.0.6"), QStringLiteral("TAV123")));
        QVERIFY(results.wait());
        QCOMPARE(results.list.first().result, expected);
        QVERIFY(port.requests().first().startsWith("CHECKPASSWORD\r\nTAV123\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestConnectDeviceHelper)
#include "tst_connectdevicehelper.moc"
