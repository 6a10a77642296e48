#include "connect/desktop_heartbeat.h"
#include "core/socketporttool.h"
#include "tests/support/eventwait.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <time.h>

namespace {

// The receiver's heartbeat port: records each OPTIONS request with the
// connection it came on and answers with the body set for the next reply
// (or not at all while silent).
class HeartbeatServer : public QObject {
public:
    struct Request {
        int connection;
        qint64 at;
        QByteArray text;
        QByteArray header(const QByteArray &name) const
        {
            for (const QByteArray &line : text.split('\n')) {
                if (line.startsWith(name + ": "))
                    return line.mid(name.size() + 2).trimmed();
            }
            return QByteArray();
        }
    };

    HeartbeatServer()
    {
        m_clock.start();
        QVERIFY(m_server.listen(QHostAddress::LocalHost));
        socketPortTool::instance()->setHeartbeatPort(m_server.serverPort());
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                const int id = ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, id]() { onData(socket, id); });
            }
        });
    }
    ~HeartbeatServer() override { socketPortTool::instance()->resetPorts(); }

    void onData(QTcpSocket *socket, int id)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        int end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            Request r{id, m_clock.elapsed(), buffer.left(end + 4)};
            buffer.remove(0, end + 4);
            requests.append(r);
            if (silent)
                continue;
            if (!hostileHead.isEmpty()) {
                // The reply that never ends: its head, then bytes for as
                // long as the client takes them.
                socket->write(hostileHead);
                auto *feeder = new QTimer(socket);
                connect(feeder, &QTimer::timeout, socket, [socket, this]() {
                    while (socket->state() == QAbstractSocket::ConnectedState
                           && socket->bytesToWrite() < 256 * 1024) {
                        socket->write(QByteArray(64 * 1024, 'x'));
                        endlessBytes += 64 * 1024;
                    }
                });
                connect(socket, &QTcpSocket::disconnected, this, [this]() { ++closedByClient; });
                feeder->start(1);
                continue;
            }
            const QByteArray body = nextBody;
            nextBody.clear();
            socket->write("RTSP/1.0 200 OK\r\nCSeq: " + r.header("CSeq") + "\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }
    // Waits, serving, until n requests have come in.
    bool waitForRequests(int n, int ms = 20000)
    {
        return testenv::processEventsUntil([this, n] { return requests.size() >= n; }, ms);
    }
    qint64 now() const { return m_clock.elapsed(); }

    QList<Request> requests;
    QByteArray nextBody;
    bool silent = false;
    int connections = 0;
    // Set: every reply is this head followed by bytes without end.
    QByteArray hostileHead;
    qint64 endlessBytes = 0;
    int closedByClient = 0;

private:
    QElapsedTimer m_clock;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

desktop_heartbeat::Timing fastTiming()
{
    desktop_heartbeat::Timing t;
    t.requestIntervalMs = 60;
    t.idleSleepMs = 10;
    t.replyWaitMs = 80;
    t.connectWaitMs = 300;
    t.reconnectSpacingMs = 100;
    return t;
}

double processCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

class TestHeartbeat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { REQUIRE_PRIVATE_NETWORK(); }

    void requestText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentName");
        QTest::newRow("plain") << "Office PC" << "Office PC";
        QTest::newRow("utf-8") << QString::fromUtf8("\xe5\xae\xa2\xe5\x8e\x85") << QString::fromUtf8("\xe5\xae\xa2\xe5\x8e\x85");
        // The name cannot add header lines.
        QTest::newRow("CR LF") << "PC\r\nStatus: 1\r\n" << "PCStatus: 1";
        // Filled in one pass: markers in the name stay as they are.
        QTest::newRow("percent markers") << "100% %1 %4 %5" << "100% %1 %4 %5";
        QTest::newRow("empty") << "" << "";
    }
    void requestText()
    {
        QFETCH(QString, name);
        QFETCH(QString, sentName);
        QCOMPARE(desktop_heartbeat::requestText(QStringLiteral("10.0.0.2"), 7, name, 1),
                 QStringLiteral("OPTIONS rtsp://10.0.0.2 RTSP/1.0\r\nCSeq: 7\r\nName: ") + sentName
                     + QStringLiteral("\r\nStatus: 1\r\nSystem: 1\r\nContent-Length: 0\r\n\r\n"));
    }

    // Real intervals: the first request goes out as soon as the connection is
    // open, with CSeq 0; later ones at least 500 ms apart.
    void realPacing()
    {
        HeartbeatServer server;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.1"));
        heartbeat.setClientNameReader([]() { return QString::fromUtf8("\xe5\xae\xa2\xe5\x8e\x85 PC"); });
        const qint64 start = server.now();
        heartbeat.start();
        QVERIFY(server.waitForRequests(4));
        heartbeat.stop();
        QVERIFY(server.requests.at(0).at - start < 300);
        QCOMPARE(server.requests.at(0).text,
                 QByteArray("OPTIONS rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 0\r\nName: \xe5\xae\xa2\xe5\x8e\x85 PC\r\n"
                            "Status: 0\r\nSystem: 1\r\nContent-Length: 0\r\n\r\n"));
        // Gaps are measured where the requests arrive, so one request read
        // late makes the next gap look short: the spacing is checked over the
        // whole run, each single gap only against a missing wait.
        const int n = server.requests.size();
        const qint64 span = server.requests.at(n - 1).at - server.requests.at(0).at;
        QVERIFY2(span >= (n - 1) * 480, qPrintable(QString::number(span)));
        for (int i = 1; i < n; ++i) {
            const qint64 gap = server.requests.at(i).at - server.requests.at(i - 1).at;
            QVERIFY2(gap >= 250 && gap < 3000, qPrintable(QString::number(gap)));
            QCOMPARE(server.requests.at(i).header("CSeq"), QByteArray::number(i));
        }
        QCOMPARE(server.connections, 1);
    }

    // Commands in reply bodies become status numbers of the main window.
    void commands()
    {
        HeartbeatServer server;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.1"), fastTiming());
        QSignalSpy spy(&heartbeat, &desktop_heartbeat::signalCmdFromAirplay);
        heartbeat.start();
        QVERIFY(server.waitForRequests(1));
        QCOMPARE(server.requests.last().header("Status"), QByteArray("0"));

        const QList<QPair<QByteArray, QList<int>>> cases{
            {"{\"command\":768}", {34}},
            {"{\"command\":\"769\"}", {35}},
            {"{\"command\":770}", {}},
            {"{\"command\":1}", {}},
            {"{\"other\":768}", {}},
            {"[768]", {}},
            {"command=768", {}},
        };
        for (const auto &c : cases) {
            spy.clear();
            server.nextBody = c.first;
            const int sent = server.requests.size();
            QVERIFY(server.waitForRequests(sent + 3));   // the answer to sent, and two more turns
            QCoreApplication::processEvents();
            QList<int> got;
            for (const QList<QVariant> &args : qAsConst(spy))
                got.append(args.first().toInt());
            QVERIFY2(got == c.second, c.first.constData());
        }

        // While casting the status says so, and 768 is still passed on.
        heartbeat.setStatus(true);
        const int sent = server.requests.size();
        QVERIFY(server.waitForRequests(sent + 2));
        QCOMPARE(server.requests.last().header("Status"), QByteArray("1"));
        spy.clear();
        server.nextBody = "{\"command\":768}";
        QVERIFY(server.waitForRequests(server.requests.size() + 2));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 20000);
        QCOMPARE(spy.first().first().toInt(), 34);
        heartbeat.setStatus(false);
        QVERIFY(server.waitForRequests(server.requests.size() + 2));
        QCOMPARE(server.requests.last().header("Status"), QByteArray("0"));
        heartbeat.stop();
        QCOMPARE(server.connections, 1);
    }

    // A receiver that stops answering: five failures are borne, the sixth
    // opens a new connection, and the pacing holds across it.
    void silentReceiver()
    {
        HeartbeatServer server;
        server.silent = true;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.1"), fastTiming());
        heartbeat.start();
        QVERIFY(server.waitForRequests(8));
        heartbeat.stop();
        int onFirst = 0;
        for (const auto &r : qAsConst(server.requests))
            onFirst += r.connection == 1;
        QCOMPARE(onFirst, 6);
        QCOMPARE(server.requests.at(6).connection, 2);
        for (int i = 1; i < server.requests.size(); ++i)
            QVERIFY(server.requests.at(i).at - server.requests.at(i - 1).at >= 40);
    }

    // A reply past the parser's bounds (an endless first line or header, a
    // body longer than any reply) is not read on: the client closes the
    // connection at once, before it has taken more than a little of it, and
    // opens a new one, where an ordinary receiver is heard again.
    void endlessReplyDropsConnection_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("huge Content-Length") << QByteArray("RTSP/1.0 200 OK\r\nContent-Length: 999999999\r\n\r\n");
        QTest::newRow("endless header") << QByteArray("RTSP/1.0 200 OK\r\nX-Pad: ");
        QTest::newRow("endless first line") << QByteArray("RTSP/1.0 ");
    }
    void endlessReplyDropsConnection()
    {
        QFETCH(QByteArray, head);
        HeartbeatServer server;
        server.hostileHead = head;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.1"), fastTiming());
        QSignalSpy spy(&heartbeat, &desktop_heartbeat::signalCmdFromAirplay);
        heartbeat.start();
        QVERIFY(testenv::processEventsUntil([&] { return server.closedByClient >= 1; }, 20000));
        // What the client took: its 64 KB buffer and the kernel's, not the
        // stream (the kernel's buffers on loopback hold a few megabytes).
        QVERIFY2(server.endlessBytes < 64 * 1024 * 1024, qPrintable(QString::number(server.endlessBytes)));
        server.hostileHead.clear();
        server.nextBody = "{\"command\":768}";
        QVERIFY(testenv::processEventsUntil([&] { return spy.size() >= 1; }, 20000));
        heartbeat.stop();
        QVERIFY(server.connections >= 2);
        QCOMPARE(spy.first().first().toInt(), 34);
    }

    void sequenceWraps()
    {
        HeartbeatServer server;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.1"), fastTiming());
        heartbeat.setInitialSequence(65534);
        heartbeat.start();
        QVERIFY(server.waitForRequests(3));
        heartbeat.stop();
        QCOMPARE(server.requests.at(0).header("CSeq"), QByteArray("65534"));
        QCOMPARE(server.requests.at(1).header("CSeq"), QByteArray("65535"));
        QCOMPARE(server.requests.at(2).header("CSeq"), QByteArray("0"));
    }

    // A host that refuses at once: connection attempts are spaced, so the
    // worker does not spin, and it still stops promptly. The spacing is a
    // minute here, so a stop that waited it out would overrun the limit,
    // which is only there to catch that.
    void refusingHostDoesNotSpin()
    {
        socketPortTool::instance()->setHeartbeatPort(9);   // nothing listens there
        desktop_heartbeat::Timing timing;
        timing.reconnectSpacingMs = 60000;
        desktop_heartbeat heartbeat(QStringLiteral("127.0.0.1"), timing);
        const double cpuBefore = processCpuSeconds();
        heartbeat.start();
        QThread::msleep(1500);   // the time over which the CPU use is measured
        const double cpu = processCpuSeconds() - cpuBefore;
        QElapsedTimer timer;
        timer.start();
        heartbeat.stop();
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY2(cpu < 0.5, qPrintable(QString::number(cpu)));
        socketPortTool::instance()->resetPorts();
    }
};

QTEST_GUILESS_MAIN(TestHeartbeat)
#include "tst_heartbeat.moc"
