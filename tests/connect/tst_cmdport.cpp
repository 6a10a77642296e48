/*
 * Pins down the client's side of the command port: the bytes of each request, how long a reply is
 * waited for and where it is cut, and what becomes of the connection and the threads afterwards.
 * The tests start a FakeCommandPort where they need a peer, open a socket to it on loopback with
 * cmdport::open(), and pass that socket to cmdport::exchange() with a request and a wait in
 * milliseconds. The last test runs the same two calls in threads made by cmdport::startOneShot().
 */
#include "connect/cmdport.h"
#include "tests/support/eventwait.h"
#include "tests/support/fakecommandport.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

// Linux keeps one directory per thread of the process under /proc/self/task, so the number of
// entries is the number of threads, including those that Qt or the peer started.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

class TestCmdPort : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs none of the test functions when initTestCase() fails or skips, so one check
    // here covers the whole class.
    void initTestCase() { REQUIRE_PRIVATE_NETWORK(); }

    // The receivers compare the bytes: each request is exactly as listed.
    void requestBytes()
    {
        FakeCommandPort peer;
        QVERIFY(peer.isListening());
        const auto socket = cmdport::open(QStringLiteral("127.0.0.1"), 2000);
        QVERIFY(socket);
        cmdport::exchange(socket.get(), cmdport::passwordConfigRequest(), 100);
        cmdport::exchange(socket.get(), cmdport::serverInfoRequest(), 100);
        cmdport::exchange(socket.get(), cmdport::listenedPortRequest(), 100);
        cmdport::exchange(socket.get(), cmdport::checkPasswordRequest(QStringLiteral("AB12")), 100);
        cmdport::exchange(socket.get(), cmdport::checkPasswordRequest(QString()), 100);
        // The last exchange may return before the peer has recorded its request, so the count is
        // polled first. Only then can the lists be compared without a race.
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 5, 20000);
        const QList<QByteArray> expected{
            "GETPASSWORDCONFIG\r\nvexora\r\n\r\n", "getServerInfo\r\n1\r\n\r\n", "getListenedPort \r\n1\r\n\r\n",
            "CHECKPASSWORD\r\nAB12\r\n\r\n",       "CHECKPASSWORD\r\n\r\n\r\n",
        };
        QCOMPARE(peer.requests(), expected);
        // The lengths guard the expected list itself against a slip: 17 + 2 + 6 + 4 = 29 bytes for
        // the first request. The 23 of the third include the blank after getListenedPort, which
        // belongs to the command.
        QCOMPARE(expected.at(0).size(), 29);
        QCOMPARE(expected.at(1).size(), 20);
        QCOMPARE(expected.at(2).size(), 23);
    }

    // One wait, one read: what arrived by then is the reply, cut at a zero byte.
    void replyRule_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("secondDelayMs");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<QString>("reply");
        QTest::newRow("whole") << QByteArray("success") << 0 << QByteArray() << 0 << 1000 << "success";
        // The wait is 1000 ms and the rest comes after 500, yet "suc" is the reply: the first
        // bytes end the wait, and its remainder isn't used to collect more.
        QTest::newRow("split far apart") << QByteArray("suc") << 0 << QByteArray("cess") << 500 << 1000 << "suc";
        // The length 10 is given because a QByteArray made from a plain C string would itself stop
        // at the zero byte, and the row would test nothing.
        QTest::newRow("zero byte cuts") << QByteArray("ab\0success", 10) << 0 << QByteArray() << 0 << 1000 << "ab";
        QTest::newRow("utf-8") << QByteArray("\xe5\xae\xa2\xe5\x8e\x85") << 0 << QByteArray() << 0 << 1000
                               << QString::fromUtf8("\xe5\xae\xa2\xe5\x8e\x85");
        QTest::newRow("too late") << QByteArray("success") << 600 << QByteArray() << 0 << 200 << "";
    }
    void replyRule()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, delayMs);
        QFETCH(QByteArray, second);
        QFETCH(int, secondDelayMs);
        QFETCH(int, waitMs);
        FakeCommandPort peer;
        peer.setReply("CHECKPASSWORD", FakeCommandPort::Reply{first, delayMs, second, secondDelayMs});
        const auto socket = cmdport::open(QStringLiteral("127.0.0.1"), 2000);
        QVERIFY(socket);
        bool arrived = false;
        const QString reply =
            cmdport::exchange(socket.get(), cmdport::checkPasswordRequest(QStringLiteral("X")), waitMs, &arrived);
        QTEST(reply, "reply");
        // The flag lets a caller tell silence from a reply; in the "too late" row the text is
        // empty and the flag stays false.
        QCOMPARE(arrived, !reply.isEmpty());
    }

    // A reply longer than any of this port's replies is refused, and the
    // connection closed rather than read on.
    void replyTooLong()
    {
        FakeCommandPort peer;
        peer.setReply("getServerInfo", QByteArray(1024 * 1024, '{'));
        const auto socket = cmdport::open(QStringLiteral("127.0.0.1"), 2000);
        QVERIFY(socket);
        QCOMPARE(cmdport::exchange(socket.get(), cmdport::serverInfoRequest(), 2000), QString());
        QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
        // One byte above the limit is enough to see that a reply is too long, and the socket
        // buffers no more than that.
        QCOMPARE(socket->readBufferSize(), qint64(cmdport::kMaxReplyBytes + 1));
    }

    void closedPort()
    {
        QElapsedTimer timer;
        timer.start();
        // No peer is created in this test, so nothing listens and the connection is refused.
        QVERIFY(!cmdport::open(QStringLiteral("127.0.0.1"), 60000));
        QVERIFY(timer.elapsed() < 10000);   // refused at once, not after the minute's wait
    }

    // Each exchange thread ends and goes once its job is done.
    void oneShotThreadsDoNotLinger()
    {
        FakeCommandPort peer;
        peer.setReply("getServerInfo", QByteArray("{\"name\":\"a\",\"feature\":\"0\"}"));
        const int baseline = threadCount();
        std::atomic<int> answered{0};
        QList<QPointer<QThread>> threads;
        QThread *const main = QThread::currentThread();
        std::atomic<int> onMainThread{0};
        for (int i = 0; i < 100; ++i) {
            // The job takes the counters by reference, and the wait below keeps them alive for it:
            // the next round starts only when the thread's object is gone. That shows as a null
            // QPointer, and events are processed meanwhile so that a deferred deletion can take
            // place.
            threads.append(cmdport::startOneShot([&]() {
                if (QThread::currentThread() == main)
                    ++onMainThread;
                const auto socket = cmdport::open(QStringLiteral("127.0.0.1"), 2000);
                if (socket && !cmdport::exchange(socket.get(), cmdport::serverInfoRequest(), 2000).isEmpty())
                    ++answered;
            }));
            // One at a time, as the connect helper runs them.
            QVERIFY(testenv::processEventsUntil([&threads] { return threads.last().isNull(); }, 20000));
        }
        QCOMPARE(answered.load(), 100);
        QCOMPARE(onMainThread.load(), 0);
        // A thread of an earlier test may still have been ending when the
        // baseline was counted: no more threads than then is what matters.
        QVERIFY(testenv::processEventsUntil([baseline] { return threadCount() <= baseline; }, 20000));
    }
};

QTEST_GUILESS_MAIN(TestCmdPort)
#include "tst_cmdport.moc"
