// Leaving the program through the window: a receiver with the control
// channel hears goodbye before the cast stops, and afterwards no thread the
// window started is left running.
#include "mainwindow/vexoraclientmain.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

using testenv::ReceiverSim;

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");

// The names of this process's threads, sorted. The framework's pooled
// threads are left out: they end by themselves once idle, so one that a
// moment ago ran a short job is no thread the exit has to end.
QStringList threadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name != QLatin1String("Thread (pooled)") && !name.startsWith(QLatin1String("QThreadPoolThre")))
            names << name;
    }
    names.sort();
    return names;
}

double eventTime(const QJsonObject &event)
{
    return event.value(QStringLiteral("time")).toDouble();
}

} // namespace

class TestMainWindowExit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        QVERIFY2(m_sim.start(), qPrintable(m_sim.errorString()));
        // Qt's own threads (the X connection's reader, ...) start with the
        // first window; they are the program's, not the window's.
        VexoraClientMain warmUp;
        warmUp.show();
        QVERIFY(QTest::qWaitForWindowExposed(&warmUp));
    }

    void exitWithACast_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("receiver with the control channel") << true;
        QTest::newRow("legacy receiver") << false;
    }
    // Goodbye first, then the cast's teardown; with a legacy receiver only
    // the teardown. Every worker is joined when exitApp returns.
    void exitWithACast()
    {
        QFETCH(bool, json);
        const QStringList before = threadNames();
        const int mark = m_sim.mark();
        {
            VexoraClientMain w;
            w.show();
            MainWindowProbe probe(w);
            probe.connectTo(kReceiver, QStringLiteral("Tavelo Sim"), json, json ? new Messenger(kReceiver) : nullptr);
            if (json)
                QVERIFY(!m_sim.waitEvent({{"service", "json"}, {"event", "hello"}}, 20000, mark).isEmpty());
            // Off the connected page the first frame would end the cast.
            probe.setPage(VexoraClientMain::PageConnected);
            probe.startMirror();
            QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
            QVERIFY(threadNames() != before);
            QVERIFY(w.castController().session());

            w.exitApp();
            QVERIFY(!w.castController().session());
            QVERIFY(!probe.messenger());
            QCOMPARE(threadNames(), before);
        }
        const QJsonObject teardown = m_sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark);
        QVERIFY(!teardown.isEmpty());
        QVERIFY(m_sim.sync());
        const QList<QJsonObject> goodbyes =
            m_sim.events({{"service", "json"}, {"event", "message"}, {"value", QJsonObject{{"disconnect", "N"}}}}, mark);
        if (json) {
            QCOMPARE(goodbyes.size(), 1);
            QVERIFY(eventTime(goodbyes.first()) <= eventTime(teardown));
        } else {
            QVERIFY(goodbyes.isEmpty());
        }
        QCOMPARE(threadNames(), before);
        QVERIFY(m_sim.violationsExceptCutPayload(mark).isEmpty());
    }

    // The file server that a push started ends with the program.
    void exitEndsTheFileServer()
    {
        const QStringList before = threadNames();
        QTemporaryFile file;
        QVERIFY(file.open() && file.write("x") == 1 && file.flush());
        const QUrl url = QUrl::fromLocalFile(file.fileName());
        VexoraClientMain::setFilePicker([url](QWidget *, const QString &, const QUrl &, const QString &) { return url; });
        const int mark = m_sim.mark();
        {
            VexoraClientMain w;
            MainWindowProbe probe(w);
            probe.connectTo(kReceiver, QStringLiteral("Tavelo Sim"), false);
            probe.setPage(VexoraClientMain::PageConnected);
            probe.status(39);
            QVERIFY(!m_sim.waitEvent({{"service", "command"}, {"event", "file_fetched"}}, 20000, mark).isEmpty());
            QVERIFY(threadNames() != before);
            w.exitApp();
            QCOMPARE(threadNames(), before);
        }
        VexoraClientMain::setFilePicker({});
    }

    // The local stop message ends the program through the same path.
    void localStopMessageExits()
    {
        const QStringList before = threadNames();
        testenv::LogCapture log;
        {
            VexoraClientMain w;
            QProcess sender;
            sender.start(QStringLiteral("python3"),
                         {testenv::sourceDir() + QStringLiteral("/tests/receiver_sim/receiver_sim.py"),
                          QStringLiteral("send-stop")});
            QVERIFY(sender.waitForFinished(20000));
            QCOMPARE(sender.exitCode(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("VexoraClientMain::exitApp")), 20000);
            QCOMPARE(w.currentStatus(), 38);
            QCOMPARE(threadNames(), before);
        }
        QCOMPARE(threadNames(), before);
    }

private:
    testenv::PrivateDataFolder m_data;
    ReceiverSim m_sim;
};

QTEST_MAIN(TestMainWindowExit)
#include "tst_mainwindow_exit.moc"
