// The window against a receiver that holds it up: its accept queues are
// full (no connection is ever made, nor refused), it reads and never
// answers, or it never reads. Stopping the cast and leaving the receiver
// return without waiting for it, the receiver is let go of, and once the
// window is closed nothing it started is left running.
#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "mainwindow/vexoraclientmain.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/tcpstates.h"
#include "tests/support/testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
#include <QtTest>

using testenv::ReceiverSim;

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");
// The shortest wait of a worker that a stop or a leave used to sit out (the
// heartbeat's connection wait). A stop that waited for the receiver at all
// takes at least this long; one that does not takes a few milliseconds.
constexpr qint64 kWorkerWaitMs = 1000;

QStringList threadNames()
{
    // Work on Qt's global pool (the window list of the picker) ends on its
    // own; its idle threads would stay for half a minute and are let go.
    QThreadPool::globalInstance()->waitForDone(30000);
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    names.sort();
    return names;
}

// No thread runs now that did not run before (one of Qt's may have ended).
bool noNewThreads(const QStringList &before)
{
    const QStringList now = threadNames();
    for (const QString &name : now) {
        if (now.count(name) > before.count(name))
            return false;
    }
    return true;
}

} // namespace

class TestHostileLeave : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);
        // The window's own mirror receiver holds 51040 and 51030.
        const QJsonObject identity{{"ports", QJsonObject{{"51040", 6040}, {"51030", 6030}}}};
        QVERIFY2(m_sim.start(QJsonObject{{"identities", QJsonArray{identity}}}), qPrintable(m_sim.errorString()));
        socketPortTool::instance()->setRtspPort(m_sim.port(QStringLiteral("rtsp")));
        socketPortTool::instance()->setMirrorDataPort(m_sim.port(QStringLiteral("video")));
        // Qt's own threads start with the first window.
        VexoraClientMain warmUp;
        warmUp.show();
        QVERIFY(QTest::qWaitForWindowExposed(&warmUp));
    }
    void cleanup() { QVERIFY(m_sim.command({{"cmd", "stall"}, {"mode", "normal"}}).value("ok").toBool()); }
    void cleanupTestCase() { m_sim.stop(); }

    void stopAndLeave_data()
    {
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("mode");
        for (const bool json : {true, false}) {
            for (const char *mode : {"full_queue", "silent", "never_read"}) {
                QTest::addRow("%s receiver, %s", json ? "control-channel" : "legacy", mode) << json << mode;
            }
        }
    }
    void stopAndLeave()
    {
        QFETCH(bool, json);
        QFETCH(QString, mode);
        QVERIFY(m_sim.command({{"cmd", "stall"}, {"mode", mode}}).value("ok").toBool());
        const quint16 heartbeat = quint16(m_sim.port(QStringLiteral("heartbeat")));
        const quint16 rtsp = quint16(m_sim.port(QStringLiteral("rtsp")));
        const quint16 channel = quint16(m_sim.port(json ? QStringLiteral("json") : QStringLiteral("command")));
        // A worker waits for the receiver on this port.
        const auto waitsOn = [&](quint16 port, const QString &service, const QString &event, int since) {
            if (mode == QLatin1String("full_queue"))
                return testenv::tcpConnectionsTo(port, testenv::TcpSynSent) > 0;
            if (mode == QLatin1String("never_read"))
                return testenv::tcpConnectionsTo(port, testenv::TcpEstablished) > 0;
            return !m_sim.events({{"service", service}, {"event", event}}, since).isEmpty();
        };
        const QStringList before = threadNames();
        const int mark = m_sim.mark();
        {
            VexoraClientMain w;
            w.show();
            MainWindowProbe probe(w);
            probe.connectResult(kReceiver, json, false);
            // The loading page (for a legacy receiver once its keep-alive
            // says it is connecting), and the workers waiting.
            QVERIFY(testenv::processEventsUntil(
                [&] {
                    return w.currentStatus() == 1 && waitsOn(heartbeat, "heartbeat", "request", mark)
                           && waitsOn(channel, json ? "json" : "command", json ? "connected" : "keepalive", mark);
                },
                20000));

            // As a person finds the window after connecting.
            probe.setPage(VexoraClientMain::PageConnected);
            probe.setCastMode(1);
            const int cast = m_sim.mark();
            QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btn_screen_share"))->isVisible());
            w.findChild<QPushButton *>(QStringLiteral("btn_screen_share"))->click();
            QVERIFY(w.castController().session());
            QVERIFY(testenv::processEventsUntil([&] { return waitsOn(rtsp, "rtsp", "setup", cast); }, 20000));

            QElapsedTimer timer;
            timer.start();
            probe.stopMirror();
            QVERIFY2(timer.elapsed() < kWorkerWaitMs, qPrintable(QString::number(timer.elapsed())));
            QVERIFY(!w.castController().session());

            timer.restart();
            QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btn_disconnect_device"))->isVisible());
            w.findChild<QPushButton *>(QStringLiteral("btn_disconnect_device"))->click();
            QVERIFY2(timer.elapsed() < kWorkerWaitMs, qPrintable(QString::number(timer.elapsed())));
            QVERIFY(!probe.messenger());

            // Let go of: no attempt pending, no connection open.
            const QList<quint16> ports{heartbeat, rtsp, quint16(m_sim.port(QStringLiteral("json")))};
            if (mode == QLatin1String("silent")) {
                QVERIFY(!m_sim.waitEvent({{"service", "heartbeat"}, {"event", "closed"}}, 20000, mark).isEmpty());
                QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "closed"}}, 20000, mark).isEmpty());
                QVERIFY(!m_sim.waitEvent({{"service", json ? "json" : "command"}, {"event", "closed"}}, 20000, mark)
                             .isEmpty());
            } else {
                // The workers drop their sockets on their own threads, which
                // a loaded machine may run a little after the click.
                const int state = mode == QLatin1String("full_queue") ? testenv::TcpSynSent : testenv::TcpEstablished;
                for (const quint16 port : ports) {
                    QVERIFY2(testenv::processEventsUntil(
                                 [&] { return testenv::tcpConnectionsTo(port, state) == 0; }, 20000),
                             qPrintable(QString::number(port)));
                }
            }

            // Closing the window waits only for a goodbye on its way to a
            // legacy receiver, within its own bounds.
            timer.restart();
            w.exitApp();
            QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
            QVERIFY2(testenv::processEventsUntil([&] { return noNewThreads(before); }, 20000),
                     qPrintable(threadNames().join(QLatin1Char(' '))));
        }
        QVERIFY2(testenv::processEventsUntil([&] { return noNewThreads(before); }, 20000),
                 qPrintable(threadNames().join(QLatin1Char(' '))));
    }

private:
    testenv::PrivateDataFolder m_data;
    ReceiverSim m_sim;
};

QTEST_MAIN(TestHostileLeave)
#include "tst_hostileleave.moc"
