// The mirror-state channel against the receiver simulator: which texts end
// the cast, the moved port, silence from the client, and a prompt delete
// while the connection attempt hangs.

#include "connect/mirrorstatemanager.h"
#include "core/socketporttool.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

namespace {

QJsonObject scenario(const QString &address = "127.0.0.2", const QJsonObject &ports = {})
{
    QJsonObject off{{"enabled", false}};
    return QJsonObject{{"identities", QJsonArray{QJsonObject{
                                          {"address", address}, {"ports", ports}, {"command", off}, {"discovery", off}, {"json", off}, {"rtsp", off},
                                          {"video", off}, {"audio", off}, {"cursor", off}, {"remote_input", off},
                                          {"heartbeat", off}}}}};
}

// True while a TCP connection attempt of this network namespace to
// address:port waits for its answer (state SYN_SENT in /proc/net/tcp).
bool synSentTo(const char *address, quint16 port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    // The kernel writes the address as the hexadecimal of its 32-bit word
    // in host (little-endian) order.
    const QString remote = QStringLiteral("%1:%2")
                               .arg(qFromBigEndian(QHostAddress(QLatin1String(address)).toIPv4Address()), 8, 16,
                                    QLatin1Char('0'))
                               .arg(port, 4, 16, QLatin1Char('0'))
                               .toUpper();
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields.at(2)) == remote && fields.at(3) == "02")
            return true;
    }
    return false;
}

} // namespace

class TestMirrorState : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(m_sim.start(scenario()), qPrintable(m_sim.errorString()));
    }
    void cleanup() { socketPortTool::instance()->resetPorts(); }

    void stopWord_data()
    {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<bool>("mirroring");
        QTest::newRow("word after others") << QStringList{"foo STOP_MIRROR bar"} << false;
        QTest::newRow("lower case") << QStringList{"stop_mirror"} << true;
        QTest::newRow("other state text") << QStringList{"MIRROR_STATE 1"} << true;
        QTest::newRow("cut between two reads") << QStringList{"state STOP_MI", "RROR"} << false;
        QTest::newRow("pieces far apart do not join") << QStringList{"STOP_", QString(20, 'x') + "MIRROR"} << true;
    }
    void stopWord()
    {
        QFETCH(QStringList, segments);
        QFETCH(bool, mirroring);
        testenv::LogCapture log;
        testenv::ReceiverSim &sim = m_sim;
        const int mark = sim.mark();
        MirrorStateManager channel(QStringLiteral("127.0.0.2"));
        QVERIFY(!sim.waitEvent({{"service", "mirror_state"}, {"event", "connected"}}, 20000, mark).isEmpty());
        QVERIFY(channel.mirroring);
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "mirror_state"},
                             {"segments", QJsonArray::fromStringList(segments)}, {"delay_ms", 150}})
                    .value("ok").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(log.linesWith({"Receive command: "}).size(), segments.size(), 20000);
        // The channel reads in order: once a text behind them is logged, the
        // segments have been looked at.
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "mirror_state"}, {"text", "~sync~"}}).value("ok").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(log.linesWith({"Receive command: "}).size(), segments.size() + 1, 20000);
        QCOMPARE(bool(channel.mirroring), mirroring);
        QCOMPARE(log.linesWith({"Receive command: ", segments.last()}).size(), 1);
        QCOMPARE(sim.violations(mark), QList<QJsonObject>());
    }

    // With the receiver's ports moved, the channel uses the reported port;
    // it never writes a byte, and it ends promptly with its owner.
    void movedPortAndSilence()
    {
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(scenario("127.0.0.3", {{"52030", 0}})), qPrintable(sim.errorString()));
        const int port = sim.port("mirror_state");
        QVERIFY(port != 52030);
        socketPortTool::instance()->setMirrorStatePort(port);
        {
            MirrorStateManager channel(QStringLiteral("127.0.0.3"));
            QCOMPARE(int(channel.port()), port);
            QVERIFY(!sim.waitEvent({{"service", "mirror_state"}, {"event", "connected"}}).isEmpty());
            QVERIFY(sim.command({{"cmd", "push"}, {"service", "mirror_state"}, {"text", "STOP_MIRROR"}, {"close", true}})
                        .value("ok").toBool());
            QTRY_VERIFY_WITH_TIMEOUT(!channel.mirroring, 20000);
            QVERIFY(!sim.waitEvent({{"service", "mirror_state"}, {"event", "closed"}}).isEmpty());
        }
        QCOMPARE(sim.violations(), QList<QJsonObject>());
    }

    // Deleting the channel while its connection attempt hangs (the address
    // gets no ARP answer) returns at once.
    void deleteWhileConnecting()
    {
        testenv::VethPair veth(QStringLiteral("tvms0"), QStringLiteral("10.77.3.1/24"), QStringLiteral("tvms1"));
        if (!veth.isValid())
            QSKIP(qPrintable("no veth pair: " + veth.errorString()));
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("10.77.3.99"), 52030);
        QVERIFY(!probe.waitForConnected(300));
        QCOMPARE(probe.error(), QAbstractSocket::SocketTimeoutError); // silent, not refused
        probe.abort();
        auto *channel = new MirrorStateManager(QStringLiteral("10.77.3.99"));
        // Its connection attempt is under way once the kernel has sent the SYN.
        QTRY_VERIFY_WITH_TIMEOUT(synSentTo("10.77.3.99", 52030), 20000);
        QVERIFY(channel->mirroring);
        QElapsedTimer timer;
        timer.start();
        delete channel;
        // The attempt would hang for about two minutes; the limit only
        // catches a delete that waits for it.
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    }

private:
    testenv::ReceiverSim m_sim;
};

QTEST_GUILESS_MAIN(TestMirrorState)
#include "tst_mirrorstate.moc"
