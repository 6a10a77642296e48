// The same-computer dialog under the test X server: a receiver program
// that holds the mirror receiver's ports and quits on the stop request, one
// that is stopped by its name, cancelling, and ports that are already free.

#include "dialogs/dialogcheckport.h"
#include "tests/support/catalogue.h"
#include "tests/support/dialogsteps.h"
#include "tests/support/looks.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "widgetkit/fontsubstitutes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSettings>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

using testenv::currentPage;
using testenv::click;
using testenv::whenShown;

namespace {

// The receiver program's command port: records what each connection sent.
class StopCatcher : public QObject {
public:
    StopCatcher()
    {
        QVERIFY(server.listen(QHostAddress::LocalHost, 8121));
        connect(&server, &QTcpServer::newConnection, this, [this]() {
            QTcpSocket *s = server.nextPendingConnection();
            s->setParent(this);
            received.append(QByteArray());
            const int i = received.size() - 1;
            connect(s, &QTcpSocket::readyRead, this, [this, s, i]() { received[i] += s->readAll(); });
        });
    }
    QTcpServer server;
    QList<QByteArray> received;
};

// Shows the dialog and clicks OK; the milliseconds from the click to the
// accept, or -1 when the dialog was not accepted. Port checks are a minute
// apart here, so an accept that waited for one shows.
qint64 okAcceptedAfterMs(DialogCheckPort &d)
{
    DialogCheckPort::Timing t;
    t.recheckMs = 60000;
    d.setTiming(t);
    QElapsedTimer timer;
    whenShown(d, [&]() {
        timer.start();
        click(d, "btn_ok");
    });
    return d.showAndExec() == 1 ? timer.elapsed() : -1;
}

} // namespace

class TestDialogCheckPort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(testenv::installEnglishCatalogue(m_translator));
        installFontSubstitutes();
        // The receiver program the dialog stops by name is one of this
        // test's own: the name is looked for among every process of the
        // machine, and another test beside this one may run a program of
        // the usual name.
        QVERIFY(m_data.install());
        m_programName = QStringLiteral("VexoraServer-%1").arg(QCoreApplication::applicationPid());
        QSettings(settingsIniPath(), QSettings::IniFormat)
            .setValue(QStringLiteral("receiverPrograms/names"), QStringList{m_programName});
    }

    void sizes_data()
    {
        QTest::addColumn<int>("longSide");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1366") << 1366 << QSize(370, 220) << 16;
        QTest::newRow("1920") << 1920 << QSize(370, 220) << 16;
        QTest::newRow("2560") << 2560 << QSize(485, 285) << 21;
        QTest::newRow("3840") << 3840 << QSize(718, 418) << 31;
    }
    void sizes()
    {
        QFETCH(int, longSide);
        QFETCH(QSize, size);
        QFETCH(int, pixels);
        QCOMPARE(DialogCheckPort::sizeForLongSide(longSide), size);
        QCOMPARE(DialogCheckPort::pixelSizeForLongSide(longSide), pixels);
    }

    void builtForm()
    {
        DialogCheckPort d;
        QCOMPARE(d.size(), QSize(370, 220));
        QCOMPARE(d.findChild<QLabel *>("label_msg")->font().pixelSize(), 16);
        QCOMPARE(d.findChild<QPushButton *>("btn_cancel_request")->font().pixelSize(), 16);
        QCOMPARE(d.findChild<QLabel *>("label_msg")->text(),
                 QStringLiteral("Error! The port is occupied. Please exit Tavelo receiver"));
        QCOMPARE(d.findChild<QLabel *>("label_request_msg")->text(), QStringLiteral("Waiting for the port release..."));
        QCOMPARE(currentPage(d), QStringLiteral("page_close_sever"));
    }

    // Real time: the receiver program holds both ports and takes a second
    // to quit on the stop request; the dialog sees the ports free at a later
    // check (every two seconds), not at once.
    void programQuitsOnStopRequest()
    {
        QFile f(testenv::sourceDir() + "/tests/receiver_sim/scenarios/local-program.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject scenario = QJsonDocument::fromJson(f.readAll()).object();
        QJsonArray identities = scenario.value("identities").toArray();
        QJsonObject program = identities.first().toObject();
        QJsonObject command = program.value("command").toObject();
        command.insert("exit_delay_ms", 1000);
        program.insert("command", command);
        identities.replace(0, program);
        scenario.insert("identities", identities);
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(scenario), qPrintable(sim.errorString()));
        DialogCheckPort d;
        QVERIFY(!d.checkPortAvailable());
        QElapsedTimer timer;
        whenShown(d, [&]() {
            QCOMPARE(currentPage(d), QStringLiteral("page_close_sever"));
            timer.start();
            click(d, "btn_ok");
            QCOMPARE(currentPage(d), QStringLiteral("page_check_port"));
            QVERIFY(d.isVisible());
        });
        QCOMPARE(d.showAndExec(), 1);
        QVERIFY2(timer.elapsed() >= 1800 && timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QTRY_VERIFY_WITH_TIMEOUT(!sim.isRunning(), 20000);
        QCOMPARE(sim.events({{"event", "violation"}}), QList<QJsonObject>());
        QCOMPARE(sim.events({{"service", "command"}, {"event", "stop_running"}}).size(), 1);
    }

    // A program that ignores the stop request is stopped by its executable
    // name; with the ports free the dialog accepts at once, not at a check a
    // minute later (which the limit catches). One that ignores the polite
    // stop as well is killed seconds later; the click does not wait for
    // that: right after it the program still holds its ports.
    void programStoppedByName_data()
    {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::newRow("ends when asked") << false;
        QTest::newRow("ignores the polite stop") << true;
    }
    void programStoppedByName()
    {
        QFETCH(bool, ignoresTerm);
        QTemporaryDir dir;
        const QString copy = dir.path() + "/" + m_programName;
        QVERIFY(QFile::copy("/usr/bin/python3", copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess holder;
        holder.start(copy, {"-c", QStringLiteral("import signal,socket,time\n%1ss=[]\nfor p in (51040,51030):\n"
                                                 "    s=socket.socket(); s.bind(('0.0.0.0',p)); s.listen(); ss.append(s)\n"
                                                 "print('ready', flush=True); time.sleep(60)\n")
                                      .arg(ignoresTerm ? "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n" : "")});
        QVERIFY2(holder.waitForReadyRead(20000), holder.readAllStandardError().constData());
        DialogCheckPort d;
        QVERIFY(!d.checkPortAvailable());
        DialogCheckPort::Timing t;
        t.recheckMs = 60000;
        d.setTiming(t);
        QElapsedTimer timer;
        bool heldAfterClick = false;
        whenShown(d, [&]() {
            timer.start();
            click(d, "btn_ok");
            heldAfterClick = !d.checkPortAvailable();
        });
        QCOMPARE(d.showAndExec(), 1);
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        if (ignoresTerm)
            QVERIFY(heldAfterClick);
        // The dialog's own event loop may have seen the end already.
        QVERIFY(holder.state() == QProcess::NotRunning || holder.waitForFinished(10000));
    }

    // Cancel on either page gives 0; after a cancel while waiting, a later
    // release of the ports does not accept the hidden dialog.
    void cancel()
    {
        DialogCheckPort::Timing t;
        t.recheckMs = 100;
        t.stopPort = 1; // nothing to stop here
        DialogCheckPort d;
        d.setTiming(t);
        whenShown(d, [&]() { click(d, "btn_cancel"); });
        QCOMPARE(d.showAndExec(), 0);

        QProcess other;
        other.start("python3", {"-c", "import socket,time\ns=socket.socket(); s.bind(('0.0.0.0',51040)); s.listen()\n"
                                      "print('ready', flush=True); time.sleep(60)\n"});
        QVERIFY2(other.waitForReadyRead(20000), other.readAllStandardError().constData());
        whenShown(d, [&]() {
            click(d, "btn_ok");
            QCOMPARE(currentPage(d), QStringLiteral("page_check_port"));
            QTest::qWait(250);
            click(d, "btn_cancel_request");
        });
        QCOMPARE(d.showAndExec(), 0);
        other.kill();
        other.waitForFinished(5000);
        QTest::qWait(400);
        QCOMPARE(d.result(), 0);
        QVERIFY(!d.isVisible());
    }

    // Ports already free: OK accepts at once (not at a check a minute later),
    // and the stop request (exactly the 19 bytes) still goes out.
    void portsAlreadyFree()
    {
        StopCatcher catcher;
        DialogCheckPort d;
        const qint64 ms = okAcceptedAfterMs(d);
        QVERIFY2(ms >= 0 && ms < 10000, qPrintable(QString::number(ms)));
        QTRY_COMPARE_WITH_TIMEOUT(catcher.received, QList<QByteArray>{"{\"stopRunning\":\"N\"}"}, 20000);
    }

    // The question and the wait in each language and screen size, with no
    // text cut off. The wait page is turned to directly: OK would stop
    // programs and send the stop request.
    void looks_data() { testenv::addLookRows(); }
    void looks()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        DialogCheckPort d;
        whenShown(d, [&]() {
            for (const char *page : {"page_close_sever", "page_check_port"}) {
                auto *stack = d.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
                stack->setCurrentWidget(stack->findChild<QWidget *>(QLatin1String(page)));
                look.keep(d, QStringLiteral("dialogcheckport-%1").arg(page));
                VERIFY_TEXTS_FIT(d);
            }
            d.reject();
        });
        QCOMPARE(d.showAndExec(), 0);
    }

private:
    QTranslator m_translator;
    testenv::PrivateDataFolder m_data;
    QString m_programName;
};

QTEST_MAIN(TestDialogCheckPort)
#include "tst_dialogcheckport.moc"
