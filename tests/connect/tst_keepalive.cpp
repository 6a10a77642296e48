// The legacy keep-alive against the receiver simulator's command port: the
// probe's bytes, and the status sequence for an answering, a falling
// silent, a closing, a refusing and an unreachable receiver.

#include "connect/desktop_connect_manager_old.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>

namespace {

// The statuses as they reach the test's thread, with their times.
class StatusRecorder : public QObject {
public:
    // Build the recorder before start(), or the first status can be missed. The times count from
    // this construction, not from the start of the worker.
    explicit StatusRecorder(desktop_connect_manager_old *w)
    {
        clock.start();
        // With this as the context object, a signal emitted on another thread is queued to the
        // recorder's thread. The lists therefore need no lock, but statuses arrive only while the
        // test processes events.
        connect(w, &desktop_connect_manager_old::report_status_signal, this, [this](int s) {
            statuses << s;
            times << clock.elapsed();
        });
    }
    QList<int> statuses;
    QList<qint64> times;
    QElapsedTimer clock;
};

desktop_connect_manager_old::Timing fast()
{
    desktop_connect_manager_old::Timing t;
    t.connectWaitMs = 400;
    t.probeIntervalMs = 200;
    t.readWaitMs = 200;
    return t;
}

// One identity with its command service left on and the other listed services switched off, so
// that the keep-alive is the traffic under test.
QJsonObject scenario(const QJsonObject &keepalive)
{
    QJsonObject off{{"enabled", false}};
    return QJsonObject{{"identities",
                        QJsonArray{QJsonObject{{"command", QJsonObject{{"keepalive", keepalive}}},
                                               {"discovery", off}, {"json", off}, {"rtsp", off}, {"video", off},
                                               {"audio", off}, {"cursor", off}, {"remote_input", off},
                                               {"heartbeat", off}, {"mirror_state", off}}}}};
}

} // namespace

class TestKeepAlive : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(m_sim.start(scenario(QJsonObject{})), qPrintable(m_sim.errorString()));
    }

    void probe_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << "Office" << QByteArray("CHECKPASSWORD\r\nOffice\r\n");
        // U+00EB has the Latin-1 byte EB, while U+674E has none and becomes a question mark.
        QTest::newRow("outside Latin-1") << QString::fromUtf8("Zo\xc3\xab\xe6\x9d\x8e")
                                         << QByteArray("CHECKPASSWORD\r\nZo\xeb?\r\n");
        // Left in, the CR LF would split the name and give the probe a third line.
        QTest::newRow("line breaks taken out") << "PC\r\nX: 1" << QByteArray("CHECKPASSWORD\r\nPCX: 1\r\n");
        // The explicit length 5 carries the zero byte into the QString. The cut also takes the
        // closing CR LF, unlike the empty name below, which keeps its own.
        QTest::newRow("zero byte cuts") << QString::fromLatin1("ab\0cd", 5) << QByteArray("CHECKPASSWORD\r\nab");
        QTest::newRow("empty") << "" << QByteArray("CHECKPASSWORD\r\n\r\n");
    }
    void probe()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QCOMPARE(desktop_connect_manager_old::probe(name), bytes);
    }

    // Status 0 comes first in each row, 1 follows the first answer, 2 ends a connection that had
    // been made, and 3 reports one that could not be made. Further answers do not repeat the 1.
    void statuses_data()
    {
        QTest::addColumn<QJsonObject>("keepalive");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("answers every probe") << QJsonObject{{"mode", "answer"}} << "normal" << QList<int>{0, 1};
        QTest::newRow("answers once, then silence")
            << QJsonObject{{"mode", "answer"}, {"answer_count", 1}} << "normal" << QList<int>{0, 1, 2};
        QTest::newRow("closes the connection") << QJsonObject{{"mode", "close"}} << "normal" << QList<int>{0, 2};
        QTest::newRow("refuses the connection") << QJsonObject{} << "refuse" << QList<int>{0, 3};
    }
    void statuses()
    {
        QFETCH(QJsonObject, keepalive);
        QFETCH(QString, mode);
        QFETCH(QList<int>, expected);
        testenv::ReceiverSim &sim = m_sim;
        // All three keys are sent for each row because the simulator keeps its settings between
        // rows. The second row overrides answer_count with 1, for example, and the third sets it
        // back to null.
        QJsonObject settings{{"mode", "answer"}, {"answer_count", QJsonValue::Null}, {"reply", "ok"}};
        for (auto it = keepalive.begin(); it != keepalive.end(); ++it)
            settings.insert(it.key(), it.value());
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "command.keepalive"}, {"value", settings}}).value("ok").toBool());
        if (mode == "refuse")
            QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "command"}}).value("ok").toBool());
        // Events and violations are later looked up from this mark, so those of earlier rows do
        // not count.
        const int mark = sim.mark();
        desktop_connect_manager_old::Timing timing = fast();
        // A refusal must end the attempt at once, not after a minute's wait.
        if (mode == "refuse")
            timing.connectWaitMs = 60000;
        desktop_connect_manager_old worker(QStringLiteral("127.0.0.2"), timing);
        worker.setClientNameReader([]() { return QStringLiteral("Desk 7"); });
        StatusRecorder rec(&worker);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(rec.statuses, expected, 20000);
        // The wait above returns at the first match and would miss a status that follows. 800 ms
        // spans four probe intervals of 200 ms, and qWait keeps delivering queued signals.
        QTest::qWait(800); // and nothing more
        QCOMPARE(rec.statuses, expected);
        worker.stop();
        if (mode == "normal") {
            const QJsonObject ka = sim.waitEvent({{"service", "command"}, {"event", "keepalive"}}, 20000, mark);
            QCOMPARE(ka.value("name").toString(), QStringLiteral("Desk 7"));
        }
        if (mode == "refuse") {
            QVERIFY(rec.times.last() < 10000);
            // The simulator is shared, and lostInRealTime() needs the command service again.
            QVERIFY(sim.command({{"cmd", "start_service"}, {"service", "command"}}).value("ok").toBool());
        }
        QCOMPARE(sim.violations(mark), QList<QJsonObject>());
    }

    // An address that never answers: status 3 when the wait ends. A stop
    // asked for meanwhile ends the wait at once (the wait is a minute here,
    // which the limit catches), and reports nothing: the owner asked.
    void unreachable()
    {
        testenv::VethPair veth(QStringLiteral("tvka0"), QStringLiteral("10.77.4.1/24"), QStringLiteral("tvka1"));
        if (!veth.isValid())
            QSKIP(qPrintable("no veth pair: " + veth.errorString()));
        // The address lies within the /24 of the pair's near end but is assigned to neither end,
        // so the attempt meets neither an acceptance nor a refusal and runs into its 400 ms wait.
        desktop_connect_manager_old worker(QStringLiteral("10.77.4.99"), fast());
        StatusRecorder rec(&worker);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(rec.statuses, (QList<int>{0, 3}), 20000);
        // The lower bound, 50 ms under the wait, tells a wait that ran out from an immediate
        // failure.
        QVERIFY(rec.times.last() >= 350);

        desktop_connect_manager_old::Timing longWait = fast();
        longWait.connectWaitMs = 60000;
        desktop_connect_manager_old stopped(QStringLiteral("10.77.4.98"), longWait);
        StatusRecorder rec2(&stopped);
        stopped.start();
        // Status 0 shows that the worker is running, so the stop is not asked for before the
        // thread has begun.
        QTRY_COMPARE_WITH_TIMEOUT(rec2.statuses, (QList<int>{0}), 20000);
        QElapsedTimer timer;
        timer.start();
        stopped.stop();
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        // A status emitted before the worker ended may still be queued; without this call an
        // unwanted 3 would go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(rec2.statuses, (QList<int>{0}));
    }

    // Real time: one answer, then silence: status 2 about five seconds later.
    void lostInRealTime()
    {
        testenv::ReceiverSim &sim = m_sim;
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "command.keepalive"},
                             {"value", QJsonObject{{"mode", "answer"}, {"answer_count", 1}, {"reply", "ok"}}}})
                    .value("ok").toBool());
        const int mark = sim.mark();
        // No Timing is passed, so this test measures the class's default intervals.
        desktop_connect_manager_old worker(QStringLiteral("127.0.0.2"));
        worker.setClientNameReader([]() { return QStringLiteral("Desk"); });
        StatusRecorder rec(&worker);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(rec.statuses, (QList<int>{0, 1, 2}), 20000);
        // Taking the difference between statuses 1 and 2 leaves out the time spent connecting.
        const qint64 gap = rec.times.at(2) - rec.times.at(1);
        QVERIFY2(gap > 4000 && gap < 6500, qPrintable(QString::number(gap)));
        // Five probes went unanswered after the one answer.
        QCOMPARE(sim.events({{"service", "command"}, {"event", "keepalive"}}, mark).size(), 6);
    }

private:
    // Started once in initTestCase() and used by several tests, so a changed setting or a stopped
    // service outlasts the test that caused it. A new test has to set what it relies on.
    testenv::ReceiverSim m_sim;
};

QTEST_GUILESS_MAIN(TestKeepAlive)
#include "tst_keepalive.moc"
