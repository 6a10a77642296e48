// The command line and a second start against the real window and the
// receiver simulator: which receiver is connected and when, the share that
// starts once it is connected, a start from the desktop shortcut, and a
// second start that moves the window to another receiver. The simulator's receivers live on 127.0.0.2 and
// 127.0.0.3; the command lines name those addresses.
#include "connect/connectserverhelper.h"
#include "core/desktopshortcut.h"
#include "mainwindow/vexoraclientmain.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/catalogue.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "widgetkit/fontsubstitutes.h"

#include <QJsonArray>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

const QString kFirst = QStringLiteral("127.0.0.2");
const QString kSecond = QStringLiteral("127.0.0.3"); // demands the password "TAV123"

// Each receiver serves the mirror ports on ports of its own: the window's
// embedded receiver holds 51040 and 51030.
QJsonObject receiver(const char *name, const QString &address, const QJsonValue &password)
{
    return QJsonObject{{"name", name},
                       {"address", address},
                       {"password", password},
                       {"ports", QJsonObject{{"51040", 0}, {"51030", 0}}}};
}

QJsonObject simEvent(const QString &identity, const char *service, const char *name)
{
    return QJsonObject{{"identity", identity}, {"service", service}, {"event", name}};
}

// The process's argument vector for a list of texts.
class Argv {
public:
    explicit Argv(const QStringList &args)
    {
        m_bytes << QByteArrayLiteral("tavelo");
        for (const QString &arg : args)
            m_bytes << arg.toUtf8();
        for (QByteArray &b : m_bytes)
            m_pointers.push_back(b.data());
    }
    int argc() const { return int(m_pointers.size()); }
    char **argv() { return m_pointers.data(); }

private:
    QList<QByteArray> m_bytes;
    std::vector<char *> m_pointers;
};

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(testenv::installEnglishCatalogue(m_english));
        const QJsonArray identities{receiver("r1", kFirst, QJsonValue()),
                                    receiver("r2", kSecond, QStringLiteral("TAV123"))};
        QVERIFY2(m_sim.start(QJsonObject{{"identities", identities}}), qPrintable(m_sim.errorString()));
    }
    void init()
    {
        m_window = std::make_unique<VexoraClientMain>();
        m_probe = std::make_unique<MainWindowProbe>(*m_window);
        m_preview = RecordingPreview();
        m_probe->setPreview(&m_preview);
        m_mark = m_sim.mark();
        m_clock.start();
        m_connectAt = m_connectedAt = m_castAt = -1;
        connect(ConnectServerHelper::instance(), &ConnectServerHelper::connecttingSignal, m_window.get(),
                [this] { m_connectAt = m_clock.elapsed(); });
        connect(m_window.get(), &VexoraClientMain::signalNotifyStatus, this, [this](int status) {
            // Connecting picks the receiver's kind of preview; the recording
            // one takes its place.
            if (status == 3)
                m_probe->setPreview(&m_preview);
            if (status == 3 && m_connectedAt < 0)
                m_connectedAt = m_clock.elapsed();
            if ((status == 5 || status == 11) && m_castAt < 0)
                m_castAt = m_clock.elapsed();
        });
    }
    void cleanup()
    {
        m_probe->setPreview(nullptr);
        m_probe.reset();
        m_window.reset();
        QVERIFY(m_sim.violationsExceptCutPayload(m_mark).isEmpty());
    }

    // The arguments a desktop shortcut or a script gives. The connection is
    // asked for 100 ms after start; once the receiver is connected the share
    // starts 1000 ms later, once.
    void commandLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("share"); // "screen", "receiver's screen" or ""
        QTest::addColumn<QString>("code");  // what the password check carried
        QTest::addColumn<QString>("pin");   // what the launch record holds

        QTest::newRow("address and share") << QStringList{kFirst, "ShareScreen"} << kFirst << "screen" << "" << "";
        QTest::newRow("host= names the address") << QStringList{"host=" + kFirst, "sharescreen"} << kFirst
                                                 << "screen" << "" << "";
        QTest::newRow("two addresses: the later") << QStringList{"192.168.1.20", kSecond, "sharescreen", "PIN:TAV123"}
                                                  << kSecond << "screen" << "TAV123" << "TAV123";
        // The record keeps the code's letter case; the password prompt
        // sends codes in capitals.
        QTest::newRow("PIN: keeps the code's letter case") << QStringList{"PIN:wrong", kSecond, "pin:tAv123", "pin:"}
                                                           << kSecond << "" << "TAV123" << "tAv123";
        QTest::newRow("the receiver's screen") << QStringList{kFirst, "DEDERIVO"} << kFirst << "receiver's screen"
                                               << "" << "";
        QTest::newRow("unknown words only connect") << QStringList{kFirst, "tv-mirror"} << kFirst << "" << "" << "";
    }
    void commandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, receiver);
        QFETCH(QString, share);
        QFETCH(QString, code);
        const QString id = receiver == kFirst ? QStringLiteral("r1") : QStringLiteral("r2");

        Argv argv(args);
        m_window->handleCommandLine(argv.argc(), argv.argv());
        QCOMPARE(m_window->launchArgs().ip, receiver);
        QTEST(m_window->launchArgs().pin, "pin");
        // An address and a network: the connected page at once.
        QCOMPARE(m_window->currentPage(), int(VexoraClientMain::PageConnected));

        QTRY_VERIFY_WITH_TIMEOUT(m_connectedAt >= 0, 20000);
        QVERIFY2(m_connectAt >= 95, qPrintable(QString::number(m_connectAt)));
        QVERIFY(!m_sim.events(simEvent(id, "command", "request"), m_mark).isEmpty());
        if (!code.isEmpty()) {
            const QJsonObject check = m_sim.waitEvent(
                QJsonObject{{"identity", id}, {"service", "command"}, {"command", "CHECKPASSWORD"}}, 20000, m_mark);
            QCOMPARE(check.value("args").toArray().first().toString(), code);
        }

        if (share == QLatin1String("screen")) {
            QVERIFY(!m_sim.waitEvent(simEvent(id, "rtsp", "setup"), 20000, m_mark).isEmpty());
            QVERIFY2(m_castAt - m_connectedAt >= 950, qPrintable(QString::number(m_castAt - m_connectedAt)));
            QVERIFY(m_window->castController().session());
        } else if (share == QLatin1String("receiver's screen")) {
            QTRY_VERIFY_WITH_TIMEOUT(m_preview.calls.contains("startPreview " + receiver), 20000);
            QVERIFY(m_castAt - m_connectedAt >= 950);
        } else {
            // Two heartbeats of the control channel later, still no share.
            m_sim.waitEvents(QJsonObject{{"identity", id}, {"service", "json"}, {"event", "message"}}, 4, 20000,
                             m_mark);
            QCOMPARE(m_castAt, -1);
        }
        // The request was carried out; a reconnection would not start it again.
        QCOMPARE(m_window->launchArgs().mode, 0);
        QVERIFY(m_window->launchArgs().ipGiven);
    }

    // A start from the desktop shortcut takes the password kept for its
    // receiver; when the receiver accepts another one (the prompt sends
    // codes in capitals), the shortcut is written again with it.
    void shortcutStartKeepsThePasswordInUse()
    {
        QVERIFY(createShortcutWithInfor(QStringLiteral("r2"), kSecond, QStringLiteral("tav123"), 1, false));
        Argv argv({kSecond, "Shortcut"});
        m_window->handleCommandLine(argv.argc(), argv.argv());
        QCOMPARE(m_window->launchArgs().pin, QStringLiteral("tav123"));
        QTRY_VERIFY_WITH_TIMEOUT(m_connectedAt >= 0, 20000);
        QCOMPARE(readShortcutPassword(kSecond), QStringLiteral("TAV123"));
        QVERIFY(QFile::exists(readShortcutPath()));
        QFile::remove(readShortcutPath());
    }

    // A second start while casting to the first receiver: the window drops
    // it at once and connects to the receiver the new arguments name 2000 ms
    // later, then casts there.
    void secondStartMovesToAnotherReceiver()
    {
        Argv argv({kFirst, "sharescreen"});
        m_window->handleCommandLine(argv.argc(), argv.argv());
        QVERIFY(!m_sim.waitEvent(simEvent("r1", "rtsp", "setup"), 20000, m_mark).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(m_window->castController().session(), 20000);

        const int mark = m_sim.mark();
        m_connectAt = m_connectedAt = m_castAt = -1;
        const qint64 sent = m_clock.elapsed();
        m_window->handleInstanceMessage(QStringLiteral("startArg&&%1&&sharescreen&&pin:TAV123").arg(kSecond));
        // At once: the cast and the connection to the first receiver end.
        QVERIFY(!m_window->castController().session());
        QVERIFY(m_window->currentPage() != int(VexoraClientMain::PageConnected));
        QVERIFY(!m_sim.waitEvent(simEvent("r1", "rtsp", "teardown"), 20000, mark).isEmpty());

        QVERIFY(!m_sim.waitEvent(simEvent("r2", "rtsp", "setup"), 30000, mark).isEmpty());
        QVERIFY2(m_connectAt - sent >= 1900, qPrintable(QString::number(m_connectAt - sent)));
        QVERIFY(m_castAt - m_connectedAt >= 950);
        QCOMPARE(m_window->launchArgs().ip, kSecond);
    }

private:
    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
    testenv::ReceiverSim m_sim;
    std::unique_ptr<VexoraClientMain> m_window;
    std::unique_ptr<MainWindowProbe> m_probe;
    RecordingPreview m_preview;
    int m_mark = 0;
    QElapsedTimer m_clock;
    qint64 m_connectAt = -1;
    qint64 m_connectedAt = -1;
    qint64 m_castAt = -1;
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
