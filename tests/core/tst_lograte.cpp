// The limit on what peers can make a server log: per kind and peer a burst,
// then one line per interval, announced once per run and counted; an overall
// bound that keeps a flood of new peers (every connection one) in bounds.
#include "core/lograte.h"

#include <QtTest>

namespace {

using Clock = LogRateLimiter::Clock;
using std::chrono::milliseconds;

const char *const kLine = "a line";
const char *const kOther = "another line";

} // namespace

class TestLogRate : public QObject {
    Q_OBJECT
private slots:
    // One pair in a steady flood: its burst, then one line a second that
    // says how many went before it; announced once, until the flood ends
    // (the burst refilled) and a new one starts.
    void onePairInAFlood()
    {
        LogRateLimiter limiter; // 20 at once, then one a second
        const Clock::time_point t0 = Clock::now();
        int written = 0;
        for (int i = 0; i < 20; ++i)
            written += limiter.admit(kLine, "10.0.0.2", t0).write ? 1 : 0;
        QCOMPARE(written, 20);
        LogRateLimiter::Admission a = limiter.admit(kLine, "10.0.0.2", t0);
        QVERIFY(!a.write && a.startsDrops);
        for (int i = 0; i < 9; ++i) {
            a = limiter.admit(kLine, "10.0.0.2", t0 + milliseconds(500));
            QVERIFY(!a.write && !a.startsDrops);
        }
        // Other kinds and other peers are not held back by it.
        QVERIFY(limiter.admit(kOther, "10.0.0.2", t0).write);
        QVERIFY(limiter.admit(kLine, "10.0.0.3", t0).write);
        QVERIFY(limiter.admit(kLine, nullptr, t0).write);

        a = limiter.admit(kLine, "10.0.0.2", t0 + milliseconds(1000));
        QVERIFY(a.write);
        QCOMPARE(a.droppedBefore, 10);
        // Still the same run: counted, not announced again.
        a = limiter.admit(kLine, "10.0.0.2", t0 + milliseconds(1000));
        QVERIFY(!a.write && !a.startsDrops);
        a = limiter.admit(kLine, "10.0.0.2", t0 + milliseconds(2000));
        QVERIFY(a.write);
        QCOMPARE(a.droppedBefore, 1);

        // Quiet until the burst is back: a new flood is announced again.
        const Clock::time_point later = t0 + milliseconds(2000 + 20 * 1000);
        for (int i = 0; i < 20; ++i)
            QVERIFY(limiter.admit(kLine, "10.0.0.2", later).write);
        a = limiter.admit(kLine, "10.0.0.2", later);
        QVERIFY(!a.write && a.startsDrops);
    }

    // Every line from a new peer (a new connection each time) passes the
    // pairs' limit; the overall bound holds them: its burst, then one line
    // per its interval, announced once and counted.
    void floodOfNewPeers()
    {
        LogRateLimiter::Limits limits;
        limits.overallBurst = 50;
        limits.overallRefill = milliseconds(100);
        LogRateLimiter limiter(limits);
        const Clock::time_point t0 = Clock::now();
        int written = 0, announced = 0;
        for (int i = 0; i < 1000; ++i) {
            const LogRateLimiter::Admission a =
                    limiter.admit(kLine, qPrintable(QStringLiteral("127.0.0.1:%1").arg(10000 + i)), t0);
            written += a.write ? 1 : 0;
            announced += a.startsDrops || a.startsOverallDrops ? 1 : 0;
            QVERIFY(!a.startsDrops);
        }
        QCOMPARE(written, 50);
        QCOMPARE(announced, 1);
        // Then one line each 100 ms, the first saying how many went.
        QList<int> counts;
        for (int k = 0; k < 40; ++k) {
            const LogRateLimiter::Admission a = limiter.admit(
                    kLine, qPrintable(QStringLiteral("127.0.0.1:%1").arg(20000 + k)), t0 + milliseconds(25 * k));
            if (a.write)
                counts.append(a.droppedOverallBefore);
            QVERIFY(!a.startsOverallDrops);
        }
        QCOMPARE(counts, QList<int>({950 + 4, 3, 3, 3, 3, 3, 3, 3, 3}));
    }
};

QTEST_GUILESS_MAIN(TestLogRate)
#include "tst_lograte.moc"
