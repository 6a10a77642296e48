// The window's status machine against the receiver simulator: the
// permission gate for each kind of receiver and each permission word, the
// request dialog and its timer, invitations, the cast mode withdrawn while
// casting, the spacing of restarted casts, the connected page, and numbers
// that mean nothing.
#include "core/datafolder.h"
#include "mainwindow/vexoraclientmain.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "widgetkit/fontsubstitutes.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <memory>

using testenv::ReceiverSim;

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");
const QString kDenied = QStringLiteral("Receiver has disabled this feature!");
const QString kWaiting = QStringLiteral("Wait for permission\u2026");

QString labelText(DialogPublic *dialog, const char *name)
{
    return dialog->findChild<QLabel *>(QLatin1String(name))->text();
}

} // namespace

class TestStatusMachine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        // A file push picks no file: what it sends is tested on its own.
        VexoraClientMain::setFilePicker([](QWidget *, const QString &, const QUrl &, const QString &) { return QUrl(); });
        // Requests stay unanswered unless a test answers them itself.
        const QJsonObject identity{{"json", QJsonObject{{"cast_request", QJsonObject{{"reply", QJsonValue()}}}}}};
        QVERIFY2(m_sim.start(QJsonObject{{"identities", QJsonArray{identity}}}), qPrintable(m_sim.errorString()));
    }

    void init()
    {
        setAutoAccept(1);
        m_window = std::make_unique<VexoraClientMain>();
        m_probe = std::make_unique<MainWindowProbe>(*m_window);
        m_preview = RecordingPreview();
        m_probe->setPreview(&m_preview);
        m_mark = m_sim.mark();
    }
    void cleanup()
    {
        m_probe.reset();
        m_window.reset();
        QVERIFY(m_sim.violationsExceptCutPayload(m_mark).isEmpty());
    }

    // Numbers that name no status change nothing but the current status.
    void meaninglessNumbers_data()
    {
        QTest::addColumn<int>("state");
        for (int state : {12, 0, 40, -1, 1000})
            QTest::newRow(qPrintable(QString::number(state))) << state;
    }
    void meaninglessNumbers()
    {
        QFETCH(int, state);
        connectJson(2);
        m_probe->setPage(VexoraClientMain::PageConnected);
        const QString before = snapshot();
        m_probe->status(state);
        QCOMPARE(m_window->currentStatus(), state);
        QCOMPARE(snapshot(), before);
        QVERIFY(!m_window->castController().session());
    }

    void permissionGate_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("request"); // the "requestCast" value, or the kind of request
        // Casting (5) and pushing a file (39) by the cast mode.
        for (int state : {5, 39}) {
            const QString what = state == 5 ? QStringLiteral("cast") : QStringLiteral("file");
            QTest::addRow("%s, legacy receiver", qPrintable(what)) << state << false << -1 << "action" << 0;
            QTest::addRow("%s, mode unknown", qPrintable(what)) << state << true << -1 << "nothing" << 0;
            QTest::addRow("%s, refused", qPrintable(what)) << state << true << 0 << "denied" << 0;
            QTest::addRow("%s, allowed", qPrintable(what)) << state << true << 1 << "action" << 0;
            QTest::addRow("%s, on request", qPrintable(what)) << state << true << 2 << "request" << 7;
        }
        // The receiver's screen (11) by the mirror mode.
        QTest::newRow("screen, legacy receiver") << 11 << false << -1 << "action" << 0;
        QTest::newRow("screen, mode unknown") << 11 << true << -1 << "nothing" << 0;
        QTest::newRow("screen, refused") << 11 << true << 0 << "denied" << 0;
        QTest::newRow("screen, with input") << 11 << true << 1 << "action" << 0;
        QTest::newRow("screen, view only") << 11 << true << 2 << "action" << 0;
        QTest::newRow("screen, on request") << 11 << true << 3 << "request" << 9;
    }
    void permissionGate()
    {
        QFETCH(int, state);
        QFETCH(bool, json);
        QFETCH(int, word);
        QFETCH(QString, outcome);
        QFETCH(int, request);
        testenv::LogCapture log;
        if (json)
            connectJson(state == 11 ? -1 : word);
        else
            m_probe->connectTo(kReceiver, QStringLiteral("Tavelo Sim"), false);
        if (state == 11)
            m_probe->setMirrorMode(word);
        m_probe->setPage(VexoraClientMain::PageConnected);
        m_probe->status(state);

        // What each status does when it may go ahead.
        const auto acted = [&]() {
            if (state == 5)
                return m_window->castController().session() != nullptr;
            if (state == 39)
                return log.contains(QStringLiteral("VexoraClientMain::doPlayFile"));
            return m_preview.calls.contains(QStringLiteral("startPreview ") + kReceiver);
        };
        const bool messageShown = m_probe->messageDialog()->isVisible();
        if (outcome == QLatin1String("action")) {
            QVERIFY(acted());
            QVERIFY(!messageShown);
            if (state == 5)
                QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "setup"}}, 20000, m_mark).isEmpty());
            if (state == 11 && json)
                QCOMPARE(m_preview.calls.last(),
                         QStringLiteral("setTouchAllowed %1").arg(word == 2 ? "false" : "true"));
        } else {
            QVERIFY(!acted());
        }
        QCOMPARE(messageShown, outcome == QLatin1String("denied"));
        if (messageShown)
            QCOMPARE(labelText(m_probe->messageDialog(), "label_msg_msg"), kDenied);

        const bool requested = outcome == QLatin1String("request");
        QCOMPARE(m_probe->requestDialog()->isVisible(), requested);
        QCOMPARE(m_probe->requestTimer()->isActive(), requested);
        if (requested) {
            QVERIFY(!m_sim.waitEvent(jsonMessage({{"requestCast", request}}), 20000, m_mark).isEmpty());
            QCOMPARE(labelText(m_probe->requestDialog(), "label_request_msg"), kWaiting);
            QCOMPARE(m_probe->requestTimer()->interval(), 11000);
            QCOMPARE(m_probe->requestKind(), state == 5 ? 0 : state == 39 ? 3 : 1);
        } else if (json) {
            QVERIFY(m_sim.sync());
            for (const QJsonObject &e : m_sim.events({{"service", "json"}, {"event", "message"}}, m_mark))
                QVERIFY(!e.value("value").toObject().contains("requestCast"));
        }
    }

    // The receiver's answer to a pending cast request, and the user
    // closing the waiting dialog first.
    void requestAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closedByUser");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("casting");
        QTest::newRow("accepted") << 16 << false << QString() << true;
        QTest::newRow("refused") << 15 << false << "Request is denied!" << false;
        QTest::newRow("timed out") << 17 << false << "Request timeout!" << false;
        QTest::newRow("refused after the user closed it") << 15 << true << QString() << false;
        QTest::newRow("timed out after the user closed it") << 17 << true << QString() << false;
    }
    void requestAnswers()
    {
        QFETCH(int, answer);
        QFETCH(bool, closedByUser);
        QFETCH(QString, message);
        QFETCH(bool, casting);
        connectJson(2);
        m_probe->setPage(VexoraClientMain::PageConnected);
        m_probe->status(5);
        QVERIFY(m_probe->requestDialog()->isVisible());
        if (closedByUser)
            m_probe->requestDialog()->reject();
        m_probe->status(answer);
        QVERIFY(!m_probe->requestDialog()->isVisible());
        QVERIFY(!m_probe->requestTimer()->isActive());
        QCOMPARE(m_probe->messageDialog()->isVisible(), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(labelText(m_probe->messageDialog(), "label_msg_msg"), message);
        QCOMPARE(m_window->castController().session() != nullptr, casting);
    }

    // The request's own timer and the dialog's cancel button.
    void requestTimerAndCancel()
    {
        connectJson(2);
        m_probe->setPage(VexoraClientMain::PageConnected);
        m_probe->status(5);
        m_probe->requestTimer()->start(20); // instead of 11 seconds
        QTRY_VERIFY_WITH_TIMEOUT(m_probe->messageDialog()->isVisible(), 20000);
        QCOMPARE(m_window->currentStatus(), 17);
        QCOMPARE(labelText(m_probe->messageDialog(), "label_msg_msg"), QStringLiteral("Request timeout!"));
        QVERIFY(!m_probe->requestTimer()->isActive());
        m_probe->messageDialog()->reject();

        m_probe->status(5);
        QVERIFY(m_probe->requestDialog()->isVisible());
        QTest::mouseClick(m_probe->requestDialog()->findChild<QPushButton *>("btn_cancel_request"), Qt::LeftButton);
        QCOMPARE(m_window->currentStatus(), 18);
        QVERIFY(!m_probe->requestTimer()->isActive());
        QVERIFY(!m_sim.waitEvent(jsonMessage({{"cancelCastRequest", "N"}}), 20000, m_mark).isEmpty());
        QVERIFY(!m_window->castController().session());
    }

    // A request for full screen answered with yes only closes its dialog.
    void fullScreenAcceptedOnlyCloses()
    {
        connectJson(2);
        m_probe->status(30);
        QVERIFY(!m_sim.waitEvent(jsonMessage({{"requestCast", 8}}), 20000, m_mark).isEmpty());
        QVERIFY(m_probe->requestDialog()->isVisible());
        m_probe->status(16);
        QVERIFY(!m_probe->requestDialog()->isVisible());
        QVERIFY(!m_window->castController().session());
    }

    void invitations_data()
    {
        QTest::addColumn<int>("autoAccept");
        QTest::addColumn<QString>("answer"); // how the user answers the dialog
        QTest::addColumn<int>("reply");      // replyCastInvite sent to the receiver
        QTest::addColumn<int>("finalStatus");
        QTest::newRow("accepted at once") << 1 << QString() << 1 << 22;
        QTest::newRow("user accepts") << 0 << "btn_ok" << 1 << 22;
        QTest::newRow("user denies") << 0 << "btn_cancel" << 0 << 23;
        QTest::newRow("nobody answers") << 0 << "timer" << 2 << 20;
    }
    void invitations()
    {
        QFETCH(int, autoAccept);
        QFETCH(QString, answer);
        QFETCH(int, reply);
        QFETCH(int, finalStatus);
        setAutoAccept(autoAccept);
        connectJson(1);
        m_probe->setPage(VexoraClientMain::PageConnected);
        m_probe->status(19);
        DialogPublic *dialog = m_probe->inviteDialog();
        if (autoAccept == 0) {
            QVERIFY(dialog->isVisible());
            QCOMPARE(labelText(dialog, "label_msg"), QStringLiteral("Tavelo Sim is inviting you to share screen"));
            QCOMPARE(m_probe->inviteTimer()->interval(), 10000);
            QVERIFY(m_probe->inviteTimer()->isActive());
            if (answer == QLatin1String("timer"))
                m_probe->inviteTimer()->start(20); // instead of 10 seconds
            else
                QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
        }
        // The status may move on later; what counts is that it got there.
        int status = -1;
        QVERIFY2(testenv::processEventsUntil(
                     [&] { return (status = m_window->currentStatus()) == finalStatus; }, 20000),
                 qPrintable(QString::number(status)));
        QVERIFY(!dialog->isVisible());
        QVERIFY(!m_probe->inviteTimer()->isActive());
        QVERIFY(!m_sim.waitEvent(jsonMessage({{"replayInviteCast", 1}, {"replyCastInvite", reply}}), 20000, m_mark)
                     .isEmpty());
        QCOMPARE(m_window->castController().session() != nullptr, reply == 1);
        if (reply == 1)
            QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "setup"}}, 20000, m_mark).isEmpty());
    }

    // The receiver withdraws casting: a running cast stops with a notice;
    // without one nothing happens.
    void castModeWithdrawn_data()
    {
        QTest::addColumn<bool>("casting");
        QTest::newRow("while casting") << true;
        QTest::newRow("not casting") << false;
    }
    void castModeWithdrawn()
    {
        QFETCH(bool, casting);
        connectJson(0);
        m_probe->setPage(VexoraClientMain::PageConnected);
        if (casting) {
            m_probe->startMirror();
            QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "setup"}}, 20000, m_mark).isEmpty());
        }
        m_probe->status(24);
        QVERIFY(!m_window->castController().session());
        QCOMPARE(m_probe->messageDialog()->isVisible(), casting);
        QCOMPARE(m_window->currentStatus(), casting ? 10 : 24);
        if (casting) {
            QCOMPARE(labelText(m_probe->messageDialog(), "label_msg_msg"), kDenied);
            QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, m_mark).isEmpty());
        }
    }

    // A retried cast starts no sooner than 1000 ms after the previous
    // start, and the window stays responsive while it waits: the status
    // returns at once, with the retry started (when the second had passed
    // already) or waiting for its turn.
    void restartsAreSpacedBySecond()
    {
        connectJson(1);
        m_probe->setPage(VexoraClientMain::PageConnected);
        // The clock starts before the first cast does, so the time it shows
        // since then is never shorter than the time since that start.
        QElapsedTimer clock;
        clock.start();
        m_probe->status(32);
        QVERIFY(m_window->castController().session());
        m_probe->stopMirror();

        m_probe->status(32);
        // Not yet, unless a loaded machine took the whole second to get here.
        if (clock.elapsed() < 1000)
            QVERIFY(!m_window->castController().session());
        QVERIFY(testenv::processEventsUntil([this]() { return m_window->castController().session() != nullptr; },
                                            20000));
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "setup"}}, 20000, m_mark).isEmpty());
    }

    // Off the connected page a retry only ends the reconnecting.
    void restartOffTheConnectedPageCasts()
    {
        connectJson(1);
        m_probe->setPage(VexoraClientMain::PageDevices);
        m_probe->status(32);
        QVERIFY(!m_window->castController().session());
    }

    void connectedPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("nameShown");
        QTest::newRow("named") << "Meeting Room" << true;
        QTest::newRow("no name") << "" << false;
        QTest::newRow("blank name") << "   " << false;
    }
    void connectedPage()
    {
        QFETCH(QString, name);
        QFETCH(bool, nameShown);
        m_probe->connectTo(QStringLiteral("10.1.2.3"), name, false);
        m_probe->status(3);
        QCOMPARE(m_window->currentPage(), int(VexoraClientMain::PageConnected));
        auto *labelName = m_window->findChild<QLabel *>("label_name");
        auto *labelIp = m_window->findChild<QLabel *>("label_ip");
        QCOMPARE(!labelName->isHidden(), nameShown);
        QCOMPARE(labelName->text(), name);
        QCOMPARE(labelIp->text(), QStringLiteral("10.1.2.3"));
        QCOMPARE(labelIp->alignment() & Qt::AlignVertical_Mask, nameShown ? Qt::AlignTop : Qt::AlignVCenter);
        QCOMPARE(m_window->findChild<QLabel *>("label_connected_state")->text(), QStringLiteral("Ready to share"));
    }

    // Building the window builds both previews. Connecting picks the
    // snapshot preview for a receiver without the preview-version flag,
    // which then asks the receiver for snapshots, and the mirrored preview
    // for one with it, which asks the receiver to mirror. Connecting anew
    // stops the preview of the receiver before.
    void previewPerReceiver_data()
    {
        QTest::addColumn<bool>("previewV2");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QJsonObject>("receiverSaw");
        QTest::newRow("without the flag: snapshots")
            << false << "desktop_preview"
            << QJsonObject{{"service", "discovery"}, {"event", "screencap_request"}};
        QTest::newRow("with the flag: mirrored")
            << true << "desktop_preview_v2"
            << QJsonObject{{"service", "command"}, {"event", "preview"}, {"command", "DEDerivoStart"}};
    }
    void previewPerReceiver()
    {
        QFETCH(bool, previewV2);
        QFETCH(QString, shown);
        QFETCH(QJsonObject, receiverSaw);
        const auto previewWindow = [](const QString &name) -> QWidget * {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == name)
                    return w;
            }
            return nullptr;
        };
        QVERIFY(previewWindow("desktop_preview") && previewWindow("desktop_preview_v2"));
        // The box does not really mirror here.
        m_sim.command({{"cmd", "set"}, {"path", "mirror_sender.on_preview"}, {"value", false}});

        m_probe->connectResult(kReceiver, false, previewV2);
        m_probe->status(11);
        QVERIFY(previewWindow(shown)->isVisible());
        QVERIFY(!previewWindow(previewV2 ? "desktop_preview" : "desktop_preview_v2")->isVisible());
        QVERIFY(!m_sim.waitEvent(receiverSaw, 20000, m_mark).isEmpty());
        m_probe->connectResult(kReceiver, false, !previewV2);
        QVERIFY(!previewWindow(shown)->isVisible());
        m_window.reset();
        QVERIFY(!previewWindow(shown));
        m_sim.command({{"cmd", "set"}, {"path", "mirror_sender.on_preview"}, {"value", true}});
    }

private:
    void setAutoAccept(int value)
    {
        QSettings settings(settingsIniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("invate_cast_auto_accept"), QString::number(value));
    }

    // As after connecting to the simulated receiver over the control
    // channel, with the given cast mode.
    void connectJson(int castMode)
    {
        auto *messenger = new Messenger(kReceiver);
        m_probe->connectTo(kReceiver, QStringLiteral("Tavelo Sim"), true, messenger);
        m_probe->setCastMode(castMode);
        QVERIFY(!m_sim.waitEvent({{"service", "json"}, {"event", "hello"}}, 20000, m_mark).isEmpty());
    }

    // What a person sees: the page, the dialogs and their texts, and the
    // timers that would change that.
    QString snapshot() const
    {
        QStringList parts{QString::number(m_window->currentPage())};
        for (DialogPublic *dialog : {m_probe->requestDialog(), m_probe->inviteDialog(), m_probe->messageDialog()})
            parts << QString::number(dialog->isVisible());
        for (QTimer *timer : {m_probe->requestTimer(), m_probe->inviteTimer()})
            parts << QString::number(timer->isActive());
        for (QLabel *label : m_window->findChildren<QLabel *>())
            parts << label->objectName() + QLatin1Char('=') + label->text() + QString::number(label->isVisible());
        parts << m_preview.calls;
        return parts.join(QLatin1Char('|'));
    }

    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
    ReceiverSim m_sim;
    RecordingPreview m_preview;
    std::unique_ptr<VexoraClientMain> m_window;
    std::unique_ptr<MainWindowProbe> m_probe;
    int m_mark = 0;
};

QTEST_MAIN(TestStatusMachine)
#include "tst_statusmachine.moc"
