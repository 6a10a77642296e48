#include "core/desktop_thread.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

class ReturnAtOnce : public desktop_thread {
public:
    // start() returns once the work has begun, which may be just before run()
    // itself is entered: the work must end before these members go.
    ~ReturnAtOnce() override { stop(); }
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

// A run() that ends by itself after a given time unless stopped first.
class EndsBySelf : public desktop_thread {
public:
    explicit EndsBySelf(int ms) : m_ms(ms) {}
    ~EndsBySelf() override { stop(); }
    void run() override
    {
        QElapsedTimer timer;
        timer.start();
        while (isWorking() && timer.elapsed() < m_ms)
            QThread::usleep(200);
    }

private:
    const int m_ms;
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
        w.start(); // returns once the work has begun, however short it is
        QTRY_VERIFY_WITH_TIMEOUT(w.ran, 20000);
        // The flag stays up at least 100 ms after run() returned.
        QTRY_VERIFY_WITH_TIMEOUT(!w.isWorking(), 20000);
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
        QTRY_VERIFY_WITH_TIMEOUT(w.workingSeen, 20000);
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
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= before, 20000);
    }

    // start() on one thread while another stops the worker right away, or
    // just as its run() ends by itself: a stop lost in the handshake, or one
    // raised after the work ended, would leave a caller waiting for ever.
    // Many rounds from several pairs of threads, under the sanitizers in
    // their build; a watchdog turns a hang into a failure.
    void stopRacesStartAndTheEndOfTheWork()
    {
        auto rounds = [](int pair) {
            std::mt19937 random{unsigned(pair)};
            for (int i = 0; i < 40; ++i) {
                const int workMs = 100 + int(random() % 5); // past the 100 ms a run is kept up
                EndsBySelf w(workMs);
                std::atomic<bool> started{false};
                const int delayUs = (i % 2 == 0) ? 0 : workMs * 1000 - 2000 + int(random() % 4000);
                std::thread stopper([&] {
                    while (!started)
                        std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
                    w.stop();
                });
                w.start();
                started = true;
                stopper.join();
                w.stop();
                if (w.isWorking())
                    return false;
            }
            return true;
        };
        std::vector<std::future<bool>> pairs;
        for (int p = 0; p < 6; ++p)
            pairs.push_back(std::async(std::launch::async, rounds, p));
        for (auto &f : pairs) {
            if (f.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
                qFatal("a start or stop of desktop_thread never returned");
            QVERIFY(f.get());
        }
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
