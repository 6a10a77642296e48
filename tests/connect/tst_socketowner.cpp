// The control channel's socket worker against a plain TCP server in the
// test: line framing, ordering on stop, discarded lines, reassembly of
// received lines and the pace of reconnection.

#include "connect/channellinebuffer.h"
#include "connect/socketowner.h"
#include "core/socketporttool.h"
#include "tests/support/logcapture.h"
#include "tests/support/testenv.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <time.h>

namespace {

// Accepts connections on 127.0.0.2, records what each sends and can send
// bytes back or close.
class LineServer : public QObject {
public:
    explicit LineServer(quint16 port = 0)
    {
        listen(port);
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                s->setParent(this);
                connections.append(s);
                received.append(QByteArray());
                const int index = connections.size() - 1;
                s->setReadBufferSize(4096); // so that a server not reading holds back the peer
                connect(s, &QTcpSocket::readyRead, this, [this, s, index]() {
                    if (reading)
                        received[index] += s->readAll();
                });
                connect(s, &QTcpSocket::disconnected, this, [this]() { ++closed; });
                if (closeAtOnce)
                    s->close();
            }
        });
    }
    bool listen(quint16 port)
    {
        const bool ok = server.listen(QHostAddress(QStringLiteral("127.0.0.2")), port);
        socketPortTool::instance()->setMessengerPort(server.serverPort());
        return ok;
    }
    QTcpSocket *last() const { return connections.isEmpty() ? nullptr : connections.last(); }
    // Takes what is waiting now (readyRead does not come again by itself
    // for bytes that were left unread).
    void readNow()
    {
        for (int i = 0; i < connections.size(); ++i)
            received[i] += connections.at(i)->readAll();
    }

    QTcpServer server;
    QList<QTcpSocket *> connections;
    QList<QByteArray> received;
    int closed = 0;
    bool closeAtOnce = false;
    bool reading = true;
};

SocketOwner::Timing fast()
{
    SocketOwner::Timing t;
    t.connectWaitMs = 500;
    t.writeWaitMs = 50;
    t.readWaitMs = 20;
    t.attemptSpacingMs = 100;
    return t;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace

class TestSocketOwner : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { REQUIRE_PRIVATE_NETWORK(); }
    void cleanup() { socketPortTool::instance()->resetPorts(); }

    // What the parser gets from a sequence of reads.
    void lineBuffer_data()
    {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("handedOn");
        using L = QList<QByteArray>;
        QTest::newRow("two lines in one read") << L{"{\"a\":1}\n{\"b\":2}\n"} << L{"{\"a\":1}\n{\"b\":2}\n"};
        QTest::newRow("line split over two reads")
            << L{"{\"rota", "tion\":90}\n"} << L{"", "{\"rotation\":90}\n"};
        QTest::newRow("split inside a UTF-8 character")
            << L{"{\"deviceName\":\"K\xc3", "\xbc\x63he\"}\n"} << L{"", "{\"deviceName\":\"K\xc3\xbc\x63he\"}\n"};
        QTest::newRow("whole lines first, the cut one later")
            << L{"{\"a\":1}\n{\"b\"", ":2}\n"} << L{"{\"a\":1}\n", "{\"b\":2}\n"};
        QTest::newRow("complete object without a line feed goes at once")
            << L{"{\"a\":1}", "\n"} << L{"{\"a\":1}", "\n"};
        QTest::newRow("zero byte cuts the read") << L{QByteArray("{\"a\":1}\n\0{\"b\":2}\n", 17), "{\"c\":3}\n"}
                                                 << L{"{\"a\":1}\n", "{\"c\":3}\n"};
        QTest::newRow("byte-order mark at the start") << L{"\xEF\xBB\xBF{\"a\":1}\n"} << L{"{\"a\":1}\n"};
        QTest::newRow("CR LF line ends pass through") << L{"{\"a\":1}\r\n{\"b\"", ":2}\r\n"}
                                                      << L{"{\"a\":1}\r\n", "{\"b\":2}\r\n"};
        QTest::newRow("a brace inside a text does not end the object")
            << L{"{\"n\":\"}\\\"}\"", "}"} << L{"", "{\"n\":\"}\\\"}\"}"};
        QTest::newRow("something after the object waits for the line feed")
            << L{"{\"a\":1} x", "\n"} << L{"", "{\"a\":1} x\n"};
        QTest::newRow("no object at all waits for the line feed") << L{"[1]", "\n"} << L{"", "[1]\n"};
        QTest::newRow("a closed object that is no JSON waits for the line feed")
            << L{"{a:1}", "\n"} << L{"", "{a:1}\n"};
    }
    void lineBuffer()
    {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, handedOn);
        ChannelLineBuffer buffer;
        for (int i = 0; i < reads.size(); ++i)
            QCOMPARE(buffer.feed(reads.at(i)), handedOn.at(i));
    }

    // A line that comes a byte at a time is scanned once, not parsed again
    // with every byte: the parser runs only when its object has closed.
    void lineBufferTrickle()
    {
        ChannelLineBuffer buffer;
        const QByteArray line = "{\"deviceName\":\"" + QByteArray(20000, 'r') + "\",\"rotation\":90}";
        QByteArray handed;
        for (char c : line)
            handed += buffer.feed(QByteArray(1, c));
        QCOMPARE(handed, line);
        QCOMPARE(buffer.parseAttempts(), 1);

        // An object that closes but is no JSON, then closing brackets
        // without end: one attempt for the line, however many bytes follow.
        const QByteArray noise = "{\"a\":1,}" + QByteArray(5000, '}');
        handed.clear();
        for (char c : noise)
            handed += buffer.feed(QByteArray(1, c));
        QCOMPARE(handed, QByteArray());
        QCOMPARE(buffer.parseAttempts(), 2);
        QCOMPARE(buffer.feed("\n"), noise + "\n");
    }

    void lineBufferDropsEndlessLine()
    {
        ChannelLineBuffer buffer;
        QByteArray chunk(40000, 'x');
        QCOMPARE(buffer.feed("{\"a\":\"" + chunk), QByteArray());
        QCOMPARE(buffer.feed(chunk), QByteArray());
        QCOMPARE(buffer.pendingSize(), 0);
        // What follows the dropped part up to its line end is not a message
        // and goes with it; the next line is whole again.
        QCOMPARE(buffer.feed("more" + chunk), QByteArray());
        QCOMPARE(buffer.feed("tail\"}\n{\"b\":2}\n"), QByteArray("{\"b\":2}\n"));
        QCOMPARE(buffer.droppedLines(), 1);
        buffer.feed("{\"c\"");
        buffer.clear();
        QCOMPARE(buffer.feed(":3}\n"), QByteArray(":3}\n"));
    }

    // write() makes one line of anything; lines go out in order, whole.
    void framingAndOrder()
    {
        LineServer server;
        SocketOwner owner(QStringLiteral("127.0.0.2"), fast());
        QSignalSpy connected(&owner, &SocketOwner::socketConnectSignal);
        owner.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        owner.write("{\n    \"a\": 1\n}");
        owner.write("\n");
        owner.write(QByteArray());
        owner.write("x\ny\n\nz");
        QTRY_COMPARE_WITH_TIMEOUT(server.received.value(0), QByteArray("{    \"a\": 1}\n\n\nxyz\n"), 20000);
    }

    // Everything queued before a stop is written before the socket closes.
    void stopFlushesQueue()
    {
        LineServer server;
        SocketOwner::Timing t = fast();
        t.readWaitMs = 100;
        SocketOwner owner(QStringLiteral("127.0.0.2"), t);
        QSignalSpy connected(&owner, &SocketOwner::socketConnectSignal);
        owner.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server.connections.size(), 1, 20000);
        owner.write("one");
        owner.write("two");
        owner.write("{\"disconnect\": \"N\"}");
        owner.stop();
        QTRY_COMPARE_WITH_TIMEOUT(server.closed, 1, 20000);
        QCOMPARE(server.received.value(0), QByteArray("one\ntwo\n{\"disconnect\": \"N\"}\n"));
    }

    // A line queued while no connection can be made is not carried over to
    // a later connection.
    void queuedDuringFailedAttemptIsDiscarded()
    {
        LineServer server;
        const quint16 port = server.server.serverPort();
        server.server.close(); // refused from now on
        SocketOwner owner(QStringLiteral("127.0.0.2"), fast());
        QSignalSpy connected(&owner, &SocketOwner::socketConnectSignal);
        testenv::LogCapture log;
        owner.start();
        owner.write("stale");
        // Each failed attempt ends with this line, after dropping the queue.
        // An attempt that ends after the line counted first began after it,
        // so it dropped the queue after the write.
        const int before = log.linesWith({"socketOwner is disconnect"}).size();
        QTRY_VERIFY_WITH_TIMEOUT(log.linesWith({"socketOwner is disconnect"}).size() >= before + 2, 20000);
        QVERIFY(server.listen(port));
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        owner.write("fresh");
        QTRY_COMPARE_WITH_TIMEOUT(server.received.value(0), QByteArray("fresh\n"), 20000);
    }

    // A receiver that never reads: what waits for it stays bounded (a
    // little in the socket, a bounded queue, the rest dropped with one log
    // line), and a stop still returns. Once it reads again, lines flow.
    void peerThatNeverReads()
    {
        testenv::LogCapture log;
        LineServer server;
        server.reading = false;
        SocketOwner owner(QStringLiteral("127.0.0.2"), fast());
        QSignalSpy connected(&owner, &SocketOwner::socketConnectSignal);
        owner.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(server.last(), 20000);
        const QByteArray line(4096, 'q');
        for (int i = 0; i < 20000; ++i) // 80 MB if nothing were dropped
            owner.write(line);
        QVERIFY(owner.queuedLines() <= SocketOwner::kMaxQueuedLines);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("lines dropped")), 20000);
        QCOMPARE(log.linesWith({"lines dropped"}).size(), 1);

        server.reading = true;
        server.readNow();
        QTRY_VERIFY_WITH_TIMEOUT(owner.queuedLines() == 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(server.received.value(0).size() >= SocketOwner::kMaxQueuedLines * (line.size() + 1),
                                 20000);
        owner.write("after");
        QTRY_VERIFY_WITH_TIMEOUT(server.received.value(0).endsWith("after\n"), 20000);

        server.reading = false;
        for (int i = 0; i < 2000; ++i)
            owner.write(line);
        QElapsedTimer timer;
        timer.start();
        owner.stop();
        QVERIFY(timer.elapsed() < 10000);
    }

    // Received lines reach receCmd whole, whatever the segments.
    void receivedLines()
    {
        testenv::LogCapture log;
        LineServer server;
        SocketOwner owner(QStringLiteral("127.0.0.2"), fast());
        QStringList texts;
        connect(&owner, &SocketOwner::receCmd, this, [&texts](const QString &t) { texts << t; },
                Qt::QueuedConnection);
        QSignalSpy connected(&owner, &SocketOwner::socketConnectSignal);
        owner.start();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(server.last(), 20000);
        QTcpSocket *peer = server.last();

        peer->write("{\"a\":1}\n{\"b\":2}\n");
        QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{"{\"a\":1}\n{\"b\":2}\n"}, 20000);
        texts.clear();

        // Half a line: the worker reads it and hands nothing up yet.
        const int reads = log.linesWith({"SocketOwner::read"}).size();
        peer->write("{\"inviteCast\":");
        peer->flush();
        QTRY_VERIFY_WITH_TIMEOUT(log.linesWith({"SocketOwner::read"}).size() > reads, 20000);
        QVERIFY(texts.isEmpty());
        peer->write("\"Room\"}\n");
        QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{"{\"inviteCast\":\"Room\"}\n"}, 20000);
        texts.clear();

        peer->write(QByteArray("{\"c\":3}\n\0{\"d\":4}\n", 17));
        QTRY_COMPARE_WITH_TIMEOUT(texts, QStringList{"{\"c\":3}\n"}, 20000);
    }

    // Each connection is announced; a lost connection is followed by a new
    // one, and a refusing receiver is retried at a bounded pace.
    void reconnectsAtBoundedPace()
    {
        LineServer server;
        server.closeAtOnce = true;
        SocketOwner::Timing t = fast();
        t.attemptSpacingMs = 200;
        SocketOwner owner(QStringLiteral("127.0.0.2"), t);
        QSignalSpy connected(&owner, &SocketOwner::socketConnectSignal);
        owner.start();
        QTRY_VERIFY_WITH_TIMEOUT(server.connections.size() >= 2, 20000);
        QTest::qWait(1000);
        const int n = server.connections.size();
        owner.stop();
        // About one attempt per 200 ms over ~1.2 s.
        QVERIFY2(n >= 3 && n <= 9, qPrintable(QString::number(n)));

        server.server.close();
        SocketOwner refused(QStringLiteral("127.0.0.2"), t);
        const double cpu0 = cpuSeconds();
        refused.start();
        QTest::qWait(1000);
        refused.stop();
        const double cpu = cpuSeconds() - cpu0;
        QVERIFY2(cpu < 0.3, qPrintable(QString("refused attempts used %1 s of CPU").arg(cpu)));
    }

    void stopsWhileConnecting()
    {
        // Nothing answers on this port; the worker stops at the next pass,
        // not after the minute between two attempts (which the limit catches).
        LineServer server;
        server.server.close();
        SocketOwner::Timing t = fast();
        t.attemptSpacingMs = 60000;
        SocketOwner owner(QStringLiteral("127.0.0.2"), t);
        owner.start();
        QElapsedTimer timer;
        timer.start();
        owner.stop();
        QVERIFY(timer.elapsed() < 10000);
    }
};

QTEST_GUILESS_MAIN(TestSocketOwner)
#include "tst_socketowner.moc"
