#include "api/devicesmanager.h"
#include "connect/desktop_mdns.h"
#include "connect/deviceregistry.h"
#include "tests/support/eventwait.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/time.h>

namespace {

// Wall-clock milliseconds, the clock of the kernel's receive timestamps.
qint64 wallMs()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return qint64(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Receivers on loopback: one socket takes the probes sent to lo's broadcast
// address; each receiver answers from an address of its own (127.0.0.x),
// which is the address the client records. Probe times are the kernel's
// receive timestamps, so a busy test thread does not blur the pacing.
class LoopbackReceivers : public QObject {
public:
    LoopbackReceivers()
    {
        m_listen.bind(QHostAddress(QStringLiteral("127.255.255.255")), desktop_mdns::kPort,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        // The first query switches stamping on; without it the kernel would
        // start with the first probe and stamp that one when it is read.
        timeval unused{};
        ioctl(int(m_listen.socketDescriptor()), SIOCGSTAMP, &unused);
        connect(&m_listen, &QUdpSocket::readyRead, this, [this]() {
            while (m_listen.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_listen.receiveDatagram();
                timeval stamp{};
                ioctl(int(m_listen.socketDescriptor()), SIOCGSTAMP, &stamp);
                probes.append(d.data());
                probeTimes.append(qint64(stamp.tv_sec) * 1000 + stamp.tv_usec / 1000);
                if (answering)
                    answerAll();
            }
        });
    }
    // A receiver at address that answers every probe with text.
    void add(const QString &address, const QByteArray &text)
    {
        auto socket = std::make_unique<QUdpSocket>();
        QVERIFY(socket->bind(QHostAddress(address), 0));
        m_answers.push_back({std::move(socket), text});
    }
    void answerAll()
    {
        for (const auto &a : m_answers)
            a.socket->writeDatagram(a.text, QHostAddress(QHostAddress::LocalHost), desktop_mdns::kPort);
    }
    qint64 now() const { return wallMs(); }

    QList<QByteArray> probes;
    QList<qint64> probeTimes;
    bool answering = true;

private:
    struct Answer {
        std::unique_ptr<QUdpSocket> socket;
        QByteArray text;
    };
    QUdpSocket m_listen;
    std::vector<Answer> m_answers;
};

desktop_mdns::Timing fastTiming()
{
    desktop_mdns::Timing t;
    t.probeIntervalMs = 400;
    t.idleSleepMs = 20;
    return t;
}

} // namespace

class TestDiscovery : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { REQUIRE_PRIVATE_NETWORK(); }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<bool>("formatError");
        QTest::newRow("five fields take the fifth")
            << QByteArray("TaveloBox880Max:Meeting room:a:b:k=1F") << "::ffff:192.168.1.20" << true
            << "Meeting room" << "192.168.1.20" << "1F" << false;
        QTest::newRow("six fields take the sixth, not the fifth")
            << QByteArray("x:Hall:TaveloBox880Max:b:k=1:mask=100040:k=9") << "192.168.1.21" << true << "Hall"
            << "192.168.1.21" << "100040" << false;
        QTest::newRow("three parts give the middle one")
            << QByteArray("x:Hall:TaveloBox880Max:b:mask=10=2") << "10.0.0.5" << true << "Hall" << "10.0.0.5"
            << "10" << false;
        QTest::newRow("empty name") << QByteArray("x::TaveloBox880Max:b:k=40") << "::ffff:10.0.0.6" << true << ""
                                    << "10.0.0.6" << "40" << false;
        QTest::newRow("zero byte cuts the text")
            << QByteArray("x:Cut:TaveloBox880Max:b:k=40\0:k=99", 33) << "10.0.0.7" << true << "Cut" << "10.0.0.7"
            << "40" << false;
        QTest::newRow("utf-8 name") << QByteArray("x:\xe4\xbc\x9a\xe8\xae\xae:TaveloBox880Max:b:k=1") << "10.0.0.8"
                                    << true << QString::fromUtf8("\xe4\xbc\x9a\xe8\xae\xae") << "10.0.0.8" << "1"
                                    << false;
        QTest::newRow("four fields are dropped quietly")
            << QByteArray("x:Hall:TaveloBox880Max:k=1") << "10.0.0.9" << false << "" << "" << "" << false;
        QTest::newRow("no '=' is a format error")
            << QByteArray("x:Hall:TaveloBox880Max:b:k1") << "10.0.0.9" << false << "" << "" << "" << true;
        QTest::newRow("another model") << QByteArray("x:Hall:TaveloBox990:b:k=1") << "10.0.0.9" << false << ""
                                       << "" << "" << false;
        QTest::newRow("marker after a zero byte")
            << QByteArray("x:Hall:\0TaveloBox880Max:b:k=1", 29) << "10.0.0.9" << false << "" << "" << "" << false;
        QTest::newRow("marker is case-sensitive")
            << QByteArray("x:Hall:tavelobox880max:b:k=1") << "10.0.0.9" << false << "" << "" << "" << false;
        QTest::newRow("our own probe") << desktop_mdns::discoveryProbe() << "::ffff:127.0.0.1" << false << ""
                                       << "" << "" << false;
        // Only an IPv4 sender can be connected to; the last group of an IPv6
        // address is no address at all.
        QTest::newRow("IPv6 sender") << QByteArray("x:Six:TaveloBox880Max:b:k=1") << "fe80::1:2" << false << ""
                                     << "" << "" << false;
        QTest::newRow("sender text that is no address") << QByteArray("x:Six:TaveloBox880Max:b:k=1") << "hall:1"
                                                        << false << "" << "" << "" << false;
        const QByteArray longName(60000, 'N');
        QTest::newRow("datagram longer than any reply")
            << QByteArray("x:" + longName + ":TaveloBox880Max:b:k=1") << "10.0.0.9" << false << "" << "" << ""
            << false;
        QTest::newRow("long name is cut")
            << QByteArray("x:" + QByteArray(500, 'N') + ":TaveloBox880Max:b:k=1") << "10.0.0.9" << true
            << QString(desktop_mdns::kMaxNameLength, QLatin1Char('N')) << "10.0.0.9" << "1" << false;
    }
    void replies()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, sender);
        QFETCH(bool, kept);
        bool formatError = true;
        const auto entry = desktop_mdns::parseDiscoveryReply(datagram, sender, &formatError);
        QCOMPARE(entry.has_value(), kept);
        QTEST(formatError, "formatError");
        if (!kept)
            return;
        QTEST(entry->name, "name");
        QTEST(entry->ip, "ip");
        QTEST(entry->feature, "feature");
    }

    void probeBytes()
    {
        QCOMPARE(desktop_mdns::discoveryProbe().toHex(),
                 QByteArray("000000000000000000000000"
                            "0000000d"
                            "00000000"
                            "46696e64546176656c6f426f78"
                            "0000000000000000000000000000000000"));
    }

    // Receivers on loopback are found, other models are ignored, and the
    // device registry merges the batches and owns them.
    void findsReceivers()
    {
        LoopbackReceivers receivers;
        receivers.add(QStringLiteral("127.0.0.2"), "id:Room A:TaveloBox880Max:v2:k=100040");
        receivers.add(QStringLiteral("127.0.0.3"), "id:Room B:TaveloBox880Max:v2:x:mask=1000000");
        receivers.add(QStringLiteral("127.0.0.4"), "id:Other:OtherBox:v2:k=1");
        DeviceRegistry registry;
        desktop_mdns mdns(fastTiming());
        connect(&mdns, &desktop_mdns::notifyResults, &registry, &DeviceRegistry::takeBatch);
        mdns.startDiscovery();
        QTRY_COMPARE_WITH_TIMEOUT(registry.devices().size(), 2, 20000);
        DeviceEntry entry;
        QVERIFY(registry.findDevice(QStringLiteral("127.0.0.2"), entry));
        QCOMPARE(entry, (DeviceEntry{"Room A", "127.0.0.2", "100040"}));
        QVERIFY(registry.findDevice(QStringLiteral("127.0.0.3"), entry));
        QCOMPARE(entry.feature, QStringLiteral("1000000"));
        QVERIFY(!registry.findDevice(QStringLiteral("127.0.0.4"), entry));
        QCOMPARE(receivers.probes.first(), desktop_mdns::discoveryProbe());

        // Several cycles later the list still holds each receiver once.
        QTRY_VERIFY_WITH_TIMEOUT(receivers.probes.size() >= 3, 20000);
        testenv::processEventsFor(100);
        QCOMPARE(registry.devices().size(), 2);
        mdns.stopDiscovery();
        QVERIFY(!mdns.isRunning() || mdns.wait(20000));
    }

    // The same for the local control API's device manager.
    void feedsDevicesManager()
    {
        LoopbackReceivers receivers;
        receivers.add(QStringLiteral("127.0.0.5"), "a:Desk:TaveloBox880Max:b:k=1");
        DevicesManager manager;
        desktop_mdns mdns(fastTiming());
        connect(&mdns, &desktop_mdns::notifyResults, &manager, &DevicesManager::updateDeviceList);
        mdns.startDiscovery();
        QTRY_COMPARE_WITH_TIMEOUT(manager.deviceList().size(), 1, 20000);
        QCOMPARE(manager.deviceList().first(), (DeviceEntry{"Desk", "127.0.0.5", "1"}));
    }

    // The bursts go out no closer than the interval.
    void pacing()
    {
        LoopbackReceivers receivers;
        receivers.answering = false;
        desktop_mdns mdns(fastTiming());
        mdns.startDiscovery();
        QTRY_VERIFY_WITH_TIMEOUT(receivers.probes.size() >= 3, 20000);
        for (int i = 1; i < receivers.probeTimes.size(); ++i)
            QVERIFY2(receivers.probeTimes.at(i) - receivers.probeTimes.at(i - 1) >= 399,
                     qPrintable(QString::number(receivers.probeTimes.at(i) - receivers.probeTimes.at(i - 1))));
    }

    // Nothing is sent or handed over while paused, even once a burst is due;
    // replies that waited come in the first turn after resuming, and the
    // due burst goes out at once then, not a whole interval later. (The
    // interval is two seconds here, so the limit leaves a generous margin.)
    // A flood of valid replies from many addresses: batches keep coming,
    // each of a bounded size, the list stops growing at its limit, and a
    // pause and a stop are obeyed while the flood goes on.
    void flood()
    {
        // 400 receivers, each on an address of its own (all of 127/8 is
        // this computer), answering as fast as they can.
        std::atomic<bool> flooding{true};
        std::thread sender([&] {
            std::vector<std::unique_ptr<QUdpSocket>> sockets;
            for (int i = 0; i < 400; ++i) {
                sockets.push_back(std::make_unique<QUdpSocket>());
                sockets.back()->bind(QHostAddress(QStringLiteral("127.0.%1.%2").arg(1 + i / 200).arg(1 + i % 200)), 0);
            }
            for (size_t i = 0; flooding; ++i) {
                const QByteArray reply = "x:Receiver " + QByteArray::number(int(i % 400)) + ":TaveloBox880Max:b:k=1";
                sockets[i % 400]->writeDatagram(reply, QHostAddress::LocalHost, desktop_mdns::kPort);
            }
        });

        DeviceRegistry registry;
        desktop_mdns mdns(fastTiming());
        int batches = 0;
        int largest = 0;
        connect(&mdns, &desktop_mdns::notifyResults, &registry, [&](void *batch) {
            ++batches;
            largest = qMax(largest, static_cast<DeviceBatch *>(batch)->size());
            registry.takeBatch(batch);
        });
        mdns.startDiscovery();
        QTRY_VERIFY_WITH_TIMEOUT(batches >= 5, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(registry.count(), DeviceRegistry::MaxDevices, 20000);
        QVERIFY(largest <= desktop_mdns::kMaxDatagramsPerTurn);

        bool paused = false;
        connect(&mdns, &desktop_mdns::pauseTaken, this, [&paused] { paused = true; });
        mdns.setPause(true);
        QTRY_VERIFY_WITH_TIMEOUT(paused, 20000);
        QElapsedTimer timer;
        timer.start();
        mdns.stopDiscovery();
        QVERIFY(timer.elapsed() < 10000);
        flooding = false;
        sender.join();
        QCOMPARE(registry.count(), DeviceRegistry::MaxDevices);
    }

    void pauseAndResume()
    {
        LoopbackReceivers receivers;
        receivers.answering = false;
        receivers.add(QStringLiteral("127.0.0.6"), "a:Late:TaveloBox880Max:b:k=1");
        DeviceRegistry registry;
        desktop_mdns::Timing timing = fastTiming();
        timing.probeIntervalMs = 2000;
        // When the discovery thread took the pause, on the clock of the probes'
        // time stamps: every probe sent before it is stamped no later.
        std::atomic<qint64> pausedAt{0};
        desktop_mdns mdns(timing);
        connect(&mdns, &desktop_mdns::notifyResults, &registry, &DeviceRegistry::takeBatch);
        mdns.startDiscovery();
        QTRY_VERIFY_WITH_TIMEOUT(!receivers.probes.isEmpty(), 20000);

        connect(
            &mdns, &desktop_mdns::pauseTaken, this, [&pausedAt] { pausedAt = wallMs(); }, Qt::DirectConnection);
        mdns.setPause(true);
        QTRY_VERIFY_WITH_TIMEOUT(pausedAt > 0, 20000);
        receivers.answerAll();
        // Wait until the next burst is overdue: none goes out.
        QVERIFY(testenv::processEventsUntil(
            [&] { return receivers.now() - pausedAt > timing.probeIntervalMs + 300; }, 20000));
        for (const qint64 sent : qAsConst(receivers.probeTimes))
            QVERIFY2(sent <= pausedAt, qPrintable(QString::number(sent - pausedAt)));
        QVERIFY(registry.devices().isEmpty());

        const int before = receivers.probes.size();
        const qint64 resumed = receivers.now();
        mdns.setPause(false);
        QTRY_COMPARE_WITH_TIMEOUT(registry.devices().size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(receivers.probes.size() > before, 20000);
        QVERIFY2(receivers.probeTimes.at(before) - resumed < 1500,
                 qPrintable(QString::number(receivers.probeTimes.at(before) - resumed)));
    }

    // With the real interval: the second burst follows more than 4000 ms
    // after the first.
    void realInterval()
    {
        LoopbackReceivers receivers;
        desktop_mdns mdns;
        const qint64 start = receivers.now();
        mdns.startDiscovery();
        // The first burst goes out at once, well before the interval.
        QTRY_VERIFY_WITH_TIMEOUT(receivers.probes.size() >= 1, 20000);
        QVERIFY2(receivers.probeTimes.first() - start < 3000,
                 qPrintable(QString::number(receivers.probeTimes.first() - start)));
        QTRY_VERIFY_WITH_TIMEOUT(receivers.probes.size() >= 2, 20000);
        const qint64 gap = receivers.probeTimes.at(1) - receivers.probeTimes.at(0);
        QVERIFY2(gap >= 3999 && gap < 7500, qPrintable(QString::number(gap)));
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
