// The local stop listener: which datagrams make the client quit, what is
// logged for bad ones, and that only this computer is obeyed (a sender in
// a second network namespace, behind a veth pair, is ignored).

#include "connect/localconmunicationreceiver.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"

#include <QElapsedTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

// What the listener reports, received on the test's thread.
class StopRecorder : public QObject {
public:
    explicit StopRecorder(LocalConmunicationReceiver *r)
    {
        connect(r, &LocalConmunicationReceiver::signalNotifyStatus, this, [this](int s) { statuses << s; });
        connect(r, &LocalConmunicationReceiver::listening, this, [this] { listening = true; });
    }
    // Starts the listener and waits until its socket is bound.
    bool start(LocalConmunicationReceiver &r)
    {
        r.startReceiver();
        return testenv::processEventsUntil([this] { return listening; }, 20000);
    }
    QList<int> statuses;
    bool listening = false;
};

void sendFrom(const QHostAddress &from, const QHostAddress &to, const QByteArray &datagram)
{
    QUdpSocket s;
    QVERIFY(s.bind(from, 0));
    QCOMPARE(s.writeDatagram(datagram, to, 48700), qint64(datagram.size()));
}

} // namespace

class TestLocalStop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { REQUIRE_PRIVATE_NETWORK(); }

    void datagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("stops");
        QTest::addColumn<QStringList>("errorLog");
        const QByteArray stop = "{\"stopRunning\":\"N\"}";
        QTest::newRow("one message") << stop << 1 << QStringList{};
        QTest::newRow("two lines") << stop + "\n" + stop << 2 << QStringList{};
        QTest::newRow("CR LF lines") << stop + "\r\n{\"stopRunning\":1}\r\n" << 2 << QStringList{};
        QTest::newRow("zero byte cuts") << stop + QByteArray("\n\0", 2) + stop << 1 << QStringList{};
        QTest::newRow("array") << QByteArray("[1,2]") << 0 << QStringList{"Json is Null", "[1,2]"};
        QTest::newRow("not JSON") << QByteArray("stopRunning") << 0
                                  << QStringList{"JsonParseError::", "stopRunning"};
        QTest::newRow("null value") << QByteArray("{\"stopRunning\":null}") << 0 << QStringList{};
        QTest::newRow("other key") << QByteArray("{\"other\":1}") << 0 << QStringList{};
    }
    void datagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, stops);
        QFETCH(QStringList, errorLog);
        testenv::LogCapture log;
        LocalConmunicationReceiver listener;
        StopRecorder rec(&listener);
        QVERIFY(rec.start(listener));
        sendFrom(QHostAddress::LocalHost, QHostAddress::LocalHost, datagram);
        // A plain message behind it, and then one that is only logged: once
        // that one's log line is written, everything the first two reported
        // is on its way to this thread, and nothing more will come.
        sendFrom(QHostAddress::LocalHost, QHostAddress::LocalHost, "{\"stopRunning\":\"mark\"}");
        sendFrom(QHostAddress::LocalHost, QHostAddress::LocalHost, "[0]");
        errorLog << "Json is Null" << "[0]";
        QTRY_VERIFY_WITH_TIMEOUT(log.linesWith({"ERROR", "[0]"}).size() == 1, 20000);
        QCoreApplication::processEvents();
        QCOMPARE(rec.statuses, QVector<int>(stops + 1, 38).toList());
        QCOMPARE(log.linesWith({"LocalConmunicationReceiver::run", "Message: "}).size(), stops + 1);
        const QStringList errors = log.linesWith({"ERROR"});
        QCOMPARE(errors.size(), errorLog.size());
        for (int i = 0; i < errorLog.size(); ++i)
            QVERIFY2(errors.at(i).contains(errorLog.at(i)), qPrintable(errors.at(i)));
    }

    // Another program may already share the port.
    void sharedPort()
    {
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress::Any, 48700, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        LocalConmunicationReceiver listener;
        StopRecorder rec(&listener);
        QVERIFY(rec.start(listener));
        sendFrom(QHostAddress::LocalHost, QHostAddress::LocalHost, "{\"stopRunning\":\"N\"}");
        QTRY_COMPARE_WITH_TIMEOUT(rec.statuses, QList<int>{38}, 20000);
    }

    // A host on the network cannot make the client quit; this computer's
    // own non-loopback address can.
    void onlyThisComputer()
    {
        testenv::VethPair veth(QStringLiteral("tvls0"), QStringLiteral("10.77.5.1/24"), QStringLiteral("tvls1"),
                               QStringLiteral("10.77.5.2/24"));
        if (!veth.isValid())
            QSKIP(qPrintable("no veth pair: " + veth.errorString()));
        testenv::LogCapture log;
        LocalConmunicationReceiver listener;
        StopRecorder rec(&listener);
        QVERIFY(rec.start(listener));

        QByteArray out;
        const QString sim = testenv::sourceDir() + QStringLiteral("/tests/receiver_sim/receiver_sim.py");
        QCOMPARE(veth.runInPeer(QStringLiteral("python3"), {sim, "send-stop", "--host", "10.77.5.1", "--count", "2"}, &out),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.linesWith({"ignored a message from", "10.77.5.2"}).size(), 2, 20000);
        QCOMPARE(rec.statuses, QList<int>{});

        sendFrom(QHostAddress(QStringLiteral("10.77.5.1")), QHostAddress(QStringLiteral("10.77.5.1")),
                 "{\"stopRunning\":\"N\"}");
        QTRY_COMPARE_WITH_TIMEOUT(rec.statuses, QList<int>{38}, 20000);
    }

    // A stranger's datagrams reach neither the log nor the debug output; of
    // this computer's own only a short start is written, and one longer
    // than any stop message is not read.
    void whatReachesTheLog()
    {
        testenv::LogCapture log;
        QStringList debugOutput;
        static QStringList *sink = nullptr;
        sink = &debugOutput;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { sink->append(text); });
        LocalConmunicationReceiver listener;
        QSignalSpy stops(&listener, &LocalConmunicationReceiver::signalNotifyStatus);

        const QByteArray big = "{\"stopRunning\":\"" + QByteArray(65000, 'S') + "\"}";
        listener.handleDatagram(big, QHostAddress(QStringLiteral("192.0.2.10")));
        listener.handleDatagram(big, QHostAddress::LocalHost);
        const QByteArray garbage = "{\"x\":" + QByteArray(3000, 'G') + "\n{\"stopRunning\":\"" + QByteArray(900, 'L') + "\"}";
        listener.handleDatagram(garbage, QHostAddress::LocalHost);
        qInstallMessageHandler(previous);

        QCOMPARE(stops.count(), 1);
        const QStringList all = log.lines() + debugOutput;
        for (const QString &line : all)
            QVERIFY2(line.size() < 400, qPrintable(line.left(200)));
        QCOMPARE(log.linesWith({"ignored a message from", "192.0.2.10"}).size(), 1);
        QCOMPARE(log.linesWith({"ignored a datagram of"}).size(), 1);
        QVERIFY(!debugOutput.join(QString()).contains(QLatin1String("SSSS")));
    }

    void ownAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("own");
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
        QTest::newRow("other loopback address") << "127.0.0.5" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << true;
        QTest::newRow("documentation address") << "192.0.2.10" << false;
        QTest::newRow("IPv4-mapped foreign") << "::ffff:192.0.2.10" << false;
    }
    void ownAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, own);
        QCOMPARE(LocalConmunicationReceiver::isOwnAddress(QHostAddress(address)), own);
    }

    // Stopping a listener that waits for datagrams ends its thread; the
    // limit only catches a listener that never lets go.
    void stopsPromptly()
    {
        LocalConmunicationReceiver listener;
        StopRecorder rec(&listener);
        QVERIFY(rec.start(listener));
        QElapsedTimer timer;
        timer.start();
        listener.stopReceiver();
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(listener.wait(10000));
    }
};

QTEST_GUILESS_MAIN(TestLocalStop)
#include "tst_localstop.moc"
