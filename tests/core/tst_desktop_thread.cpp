#include "core/desktop_thread.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

class ReturnAtOnce : public desktop_thread {
public:
    void run() override
    {
        returnedAt.start();
        ran = 1;
    }
    QElapsedTimer returnedAt;
    std::atomic<int> ran{0};
};

class LoopUntilStopped : public desktop_thread {
public:
    // run() uses this class's members, so the work must end before they go.
    ~LoopUntilStopped() override { stop(); }
    void run() override
    {
        workingSeen = isWorking();
        while (isWorking())
            QThread::msleep(2);
        returned = 1;
    }
    std::atomic<bool> workingSeen{false};
    std::atomic<int> returned{0};
};

} // namespace

class TestDesktopThread : public QObject {
    Q_OBJECT
private slots:
    void stopBeforeStartReturnsAtOnce()
    {
        LoopUntilStopped w;
        QVERIFY(!w.isWorking());
        w.stop(); // would wait for ever if it waited for a worker that never ran
        QVERIFY(!w.isWorking());
    }

    void runThatReturnsAtOnceKeepsTheFlagFor100ms()
    {
        ReturnAtOnce w;
        w.start(); // returns: the running flag was seen although run() had ended
        QVERIFY(w.ran);
        // The flag stays up at least 100 ms after run() returned.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isWorking(), 5000);
        QVERIFY2(w.returnedAt.elapsed() >= 100, qPrintable(QString::number(w.returnedAt.elapsed())));
        // stop() after run() has returned does not wait for anything.
        w.stop();
        QVERIFY(!w.isWorking());
    }

    void loopEndsOnStop()
    {
        LoopUntilStopped w;
        QVERIFY(!w.isWorking());
        w.start();
        QVERIFY(w.isWorking());
        QTRY_VERIFY(w.workingSeen);
        w.stop();
        QVERIFY(!w.isWorking());
        QVERIFY(w.returned);
    }

    void destroyingARunningWorkerStopsItFirst()
    {
        auto w = std::make_unique<LoopUntilStopped>();
        w->start();
        QThread *thread = w->thread();
        QVERIFY(thread != QThread::currentThread());
        w.reset(); // must stop the loop and join the private thread, not leave it running
    }

    void manyCyclesLeaveNoThreadsBehind()
    {
        // Every worker ends and frees its private thread; run under the
        // sanitizers this also shows the start/stop handshake has no races.
        // 200 cycles, from eight threads at once.
        const int before = threadCount();
        std::vector<std::thread> owners;
        for (int t = 0; t < 8; ++t) {
            owners.emplace_back([] {
                for (int i = 0; i < 25; ++i) {
                    LoopUntilStopped w;
                    w.start();
                    w.stop();
                }
            });
        }
        for (auto &o : owners)
            o.join();
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= before, 2000);
    }

private:
    static int threadCount()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Threads:"))
                return line.mid(8).trimmed().toInt();
        }
        return -1;
    }
};

QTEST_GUILESS_MAIN(TestDesktopThread)
#include "tst_desktop_thread.moc"
