// Receivers in the window, end to end against the receiver simulator: the
// device list following discovery (order, renames, the purge), connecting by
// a click, a typed address, PIN or code, with and without a password,
// leaving again (goodbye or the control channel's disconnect), errors of
// typed entry, the connect history across a restart, and Cancel during a
// slow exchange. Everything is driven through the window's widgets.
#include "connect/connectserverhelper.h"
#include "connect/deviceregistry.h"
#include "connect/ipconnectdatahelper.h"
#include "core/datafolder.h"
#include "mainwindow/vexoraclientmain.h"
#include "mainwindow/vexoradevicelistview.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/dialogsteps.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "widgetkit/fontsubstitutes.h"
#include "widgetkit/mylineedit.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <memory>

using testenv::ReceiverSim;

namespace {

const QString kClientName = QStringLiteral("Test PC");
const QString kPassword = QStringLiteral("TAV123");
// Waits for the network and the window; long enough only to catch a hang.
constexpr int kWait = 20000;

QDialog *topLevelDialog(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name))
            return qobject_cast<QDialog *>(w);
    }
    return nullptr;
}

// An identity on 127.0.0.x whose casting ports stay clear of the client's
// own mirror receiver.
QJsonObject identity(const QString &name, const QString &address, const QString &receiverName)
{
    return QJsonObject{{"name", name},
                       {"address", address},
                       {"receiver_name", receiverName},
                       {"ports", QJsonObject{{"51040", 0}, {"51030", 0}}}};
}

QJsonObject silentDiscovery()
{
    return QJsonObject{{"silent", true}};
}

} // namespace

class TestReceivers : public QObject {
    Q_OBJECT

    std::unique_ptr<ReceiverSim> m_sim;
    std::unique_ptr<VexoraClientMain> m_window;
    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
    int m_mark = 0;

    bool startSim(const QJsonArray &identities)
    {
        m_sim = std::make_unique<ReceiverSim>();
        if (!m_sim->start(QJsonObject{{"identities", identities}})) {
            qWarning() << m_sim->errorString();
            return false;
        }
        m_mark = m_sim->mark();
        return true;
    }
    void set(const QString &who, const QString &path, const QJsonValue &value)
    {
        const QJsonObject reply = m_sim->command({{"cmd", "set"}, {"identity", who}, {"path", path}, {"value", value}});
        QVERIFY2(reply.value("ok").toBool(), qPrintable(QJsonDocument(reply).toJson()));
    }

    VexoraClientMain &openWindow()
    {
        m_window = std::make_unique<VexoraClientMain>();
        m_window->show();
        m_window->activateWindow();
        if (!QTest::qWaitForWindowActive(m_window.get()))
            QApplication::setActiveWindow(m_window.get());
        return *m_window;
    }
    template <typename T>
    T *child(const char *name) const
    {
        return m_window->findChild<T *>(QLatin1String(name));
    }
    // A widget of the page shown (the two address pages share names).
    template <typename T>
    T *onPage(const char *name) const
    {
        QWidget *page = child<QStackedWidget>("stackedWidget")->currentWidget();
        return page->findChild<T *>(QLatin1String(name));
    }
    int page() const { return m_window->currentPage(); }

    // The receiver names the list shows, top to bottom.
    QStringList rows() const
    {
        QStringList names;
        auto *list = child<VexoraDeviceListView>("listWidget");
        for (int i = 0; i < list->count(); ++i)
            names << list->itemWidget(list->item(i))->findChild<QLabel *>("name")->text();
        return names;
    }
    QPushButton *connectButtonOf(const QString &name) const
    {
        auto *list = child<VexoraDeviceListView>("listWidget");
        for (int i = 0; i < list->count(); ++i) {
            QWidget *row = list->itemWidget(list->item(i));
            if (row->findChild<QLabel *>("name")->text() == name)
                return row->findChild<QPushButton *>("btnConnect");
        }
        return nullptr;
    }
    // Types into the address input of the page shown and presses enter.
    void typeAndEnter(const QString &text)
    {
        auto *edit = onPage<MyLineEdit>("lineEdit_pincode");
        QVERIFY(edit && edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::mouseClick(onPage<QPushButton>("btn_enter"), Qt::LeftButton);
    }
    void waitConnected(const QString &receiverName)
    {
        QTRY_COMPARE_WITH_TIMEOUT(page(), int(VexoraClientMain::PageConnected), kWait);
        QCOMPARE(child<QLabel>("label_name")->text(), receiverName);
    }
    QJsonObject waitEvent(const QJsonObject &pattern)
    {
        return m_sim->waitEvent(pattern, kWait, m_mark);
    }
    QList<QJsonObject> eventsSinceMark(const QJsonObject &pattern)
    {
        m_sim->sync();
        return m_sim->events(pattern, m_mark);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        // Losing the network is a step of its own below, not a side effect
        // of the namespace's lack of adapters.
        assumeWiredNetwork();
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue("client_name", kClientName);
        // A 6-digit code stands for an address in this computer's network.
        ConnectServerHelper::instance()->setLocalAddressProvider([]() { return QStringList{"127.0.0.1"}; });
    }
    void init()
    {
        DeviceRegistry::instance()->clearDevices();
        IPConnectDataHelper::instance()->writeIPConnectData(QString());
        IPConnectDataHelper::instance()->reloadIPConnectData();
    }
    void cleanup()
    {
        for (const char *name : {"DialogPassword", "DialogLoading"}) {
            if (QDialog *dialog = topLevelDialog(name))
                dialog->reject();
        }
        m_window.reset();
        if (m_sim)
            QVERIFY(m_sim->violationsExceptCutPayload(m_mark).isEmpty());
        m_sim.reset();
    }

    // The list follows discovery: the first receiver after one probe, a
    // second in the locale's order (not the order of character codes), a
    // renamed receiver moved to its new place, and receivers that went
    // silent dropped by the purge, which then shows the not-found page.
    void listFollowsDiscovery()
    {
        QJsonObject second = identity("r2", "127.0.0.3", "alpha");
        second.insert("discovery", silentDiscovery());
        // The first receiver answers one probe burst only, so the row can
        // come from nothing but the client's first reply.
        QJsonObject first = identity("r1", "127.0.0.2", "Beta");
        first.insert("script", QJsonArray{QJsonObject{
                                   {"on", QJsonObject{{"service", "discovery"}, {"event", "reply"}}},
                                   {"do", QJsonObject{{"cmd", "set"}, {"path", "discovery.silent"}, {"value", true}}}}});
        QVERIFY(startSim({first, second}));
        openWindow();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{"Beta"}, kWait);
        QCOMPARE(page(), int(VexoraClientMain::PageDevices));
        set("r1", "discovery.silent", false);

        set("r2", "discovery.silent", false);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{"alpha", "Beta"}), kWait);
        testenv::keepScreenshot(m_window->grab().toImage(), QStringLiteral("receivers-list"));

        set("r1", "receiver_name", "Aardvark");
        QTRY_COMPARE_WITH_TIMEOUT(rows(), (QStringList{"Aardvark", "alpha"}), kWait);

        set("r1", "discovery.silent", true);
        set("r2", "discovery.silent", true);
        child<QTimer>("purgeTimer")->setInterval(300); // instead of 10 seconds
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList(), kWait);
        QCOMPARE(page(), int(VexoraClientMain::PageNotFound));
    }

    // The purge at its real pace: a receiver that stops answering is gone
    // within two purge intervals.
    void silentReceiverGoesInRealTime()
    {
        QVERIFY(startSim({identity("r1", "127.0.0.2", "Tavelo Sim")}));
        openWindow();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{"Tavelo Sim"}, kWait);
        QCOMPARE(child<QTimer>("purgeTimer")->interval(), 10000);
        set("r1", "discovery.silent", true);
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList(), 2 * 10000 + kWait);
        QCOMPARE(page(), int(VexoraClientMain::PageNotFound));
    }

    // A click on a row connects: the receiver is asked over its command
    // port, then the control channel (or, for a receiver without one, the
    // keep-alive) and the heartbeat run. Leaving tells the receiver: the
    // control channel's disconnect, or the goodbye on the command port.
    void clickConnectsAndLeaves_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("control channel") << false;
        QTest::newRow("legacy keep-alive") << true;
    }
    void clickConnectsAndLeaves()
    {
        QFETCH(bool, legacy);
        QJsonObject r1 = identity("r1", "127.0.0.2", "Tavelo Sim");
        if (legacy)
            r1.insert("feature", "1000000"); // no control channel; ask before connecting
        QVERIFY(startSim({r1}));
        openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(connectButtonOf("Tavelo Sim"), kWait);
        QTest::mouseClick(connectButtonOf("Tavelo Sim"), Qt::LeftButton);
        waitConnected("Tavelo Sim");
        QCOMPARE(child<QLabel>("label_ip")->text(), QStringLiteral("127.0.0.2"));

        for (const char *command : {"GETPASSWORDCONFIG", "getServerInfo"})
            QVERIFY(!waitEvent({{"service", "command"}, {"event", "request"}, {"command", command}}).isEmpty());
        const QJsonObject heartbeat = waitEvent({{"service", "heartbeat"}, {"event", "request"}});
        QCOMPARE(heartbeat.value("name").toString(), kClientName);
        QJsonObject keepAlive;
        if (legacy) {
            keepAlive = waitEvent({{"service", "command"}, {"event", "keepalive"}});
            QCOMPARE(keepAlive.value("name").toString(), kClientName);
            QVERIFY(eventsSinceMark({{"service", "json"}, {"event", "connected"}}).isEmpty());
        } else {
            QVERIFY(!waitEvent({{"service", "json"}, {"event", "hello"}}).isEmpty());
        }
        // A pick from the list is no typed receiver.
        QVERIFY(IPConnectDataHelper::instance()->getIPConnectDataList().isEmpty());

        QTest::mouseClick(child<QPushButton>("btn_disconnect_device"), Qt::LeftButton);
        QCOMPARE(page(), int(VexoraClientMain::PageDevices));
        QVERIFY(!waitEvent({{"service", "heartbeat"}, {"event", "closed"}}).isEmpty());
        if (legacy) {
            const QJsonObject bye = waitEvent({{"service", "command"}, {"event", "goodbye"}});
            QCOMPARE(bye.value("args").toArray(), (QJsonArray{kClientName, "2"}));
            QVERIFY(bye.value("framed").toBool());
            // The keep-alive's connection ends too (the goodbye has its own).
            QVERIFY(bye.value("connection") != keepAlive.value("connection"));
            const QJsonValue connection = keepAlive.value("connection");
            QVERIFY(!waitEvent({{"service", "command"}, {"event", "closed"}, {"connection", connection}}).isEmpty());
        } else {
            QVERIFY(!waitEvent({{"service", "json"}, {"event", "message"}, {"value", QJsonObject{{"disconnect", "N"}}}})
                         .isEmpty());
            QVERIFY(!waitEvent({{"service", "json"}, {"event", "closed"}}).isEmpty());
            QVERIFY(eventsSinceMark({{"service", "command"}, {"event", "goodbye"}}).isEmpty());
        }
    }

    // An address, a 6-digit PIN and an 8-letter code typed on the
    // not-found page each connect; only a typed address goes into the
    // history.
    void typedEntryConnects_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("address") << "address" << true;
        QTest::newRow("6-digit PIN") << "pin" << false;
        QTest::newRow("8-letter code, typed in lower case") << "code8" << false;
    }
    void typedEntryConnects()
    {
        QFETCH(QString, kind);
        QFETCH(bool, recorded);
        QJsonObject r1 = identity("r1", "127.0.0.2", "Tavelo Sim");
        r1.insert("discovery", silentDiscovery());
        QVERIFY(startSim({r1}));
        openWindow();
        if (kind == QLatin1String("address")) {
            typeAndEnter("127.0.0.2");
            testenv::keepScreenshot(m_window->grab().toImage(), QStringLiteral("receivers-not-found"));
        } else if (kind == QLatin1String("pin")) {
            typeAndEnter(m_sim->identity().value("pin").toString());
        } else {
            const QString code = m_sim->identity().value("code8").toString();
            auto *edit = onPage<MyLineEdit>("lineEdit_pincode");
            connect(edit, &QLineEdit::textChanged, this, [edit, code]() {
                // What the user sees while typing is upper case.
                QCOMPARE(edit->text(), code.left(edit->text().size()));
            });
            typeAndEnter(code.toLower());
            disconnect(edit, nullptr, this, nullptr);
        }
        waitConnected("Tavelo Sim");
        QVERIFY(!waitEvent({{"service", "json"}, {"event", "hello"}}).isEmpty());
        const QList<IPConnectData> history = IPConnectDataHelper::instance()->getIPConnectDataList();
        QCOMPARE(history.size(), recorded ? 1 : 0);
        if (recorded) {
            QCOMPARE(history.first().ip, QStringLiteral("127.0.0.2"));
            QCOMPARE(history.first().name, QStringLiteral("Tavelo Sim"));
        }
        // The connected page emptied the input.
        QTest::mouseClick(child<QPushButton>("btn_disconnect_device"), Qt::LeftButton);
        QCOMPARE(page(), int(VexoraClientMain::PageNotFound));
        QVERIFY(onPage<MyLineEdit>("lineEdit_pincode")->text().isEmpty());
    }

    // Text that is no address or code shows the error notice; the input
    // keeps the text and gets the focus back. An empty input only says so.
    void malformedEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("seven digits") << "1234567";
        QTest::newRow("eight digits are no code") << "12345678";
        QTest::newRow("seven letters") << "ABCDEFG";
        QTest::newRow("empty") << "";
    }
    void malformedEntry()
    {
        QFETCH(QString, text);
        openWindow();
        QSignalSpy attempts(ConnectServerHelper::instance(), &ConnectServerHelper::connecttingSignal);
        typeAndEnter(text);
        auto *edit = onPage<MyLineEdit>("lineEdit_pincode");
        if (text.isEmpty()) {
            QVERIFY(onPage<QLabel>("label_empty")->isVisible());
            QCOMPARE(onPage<QLabel>("label_empty")->text(), QStringLiteral("Input cannot be empty!"));
            QCOMPARE(attempts.count(), 0);
            // Return on the empty input moves the focus to the enter button.
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), onPage<QPushButton>("btn_enter"));
            return;
        }
        QDialog *notice = topLevelDialog("DialogPassword");
        QVERIFY(notice);
        QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), kWait);
        QCOMPARE(testenv::currentPage(*notice), QStringLiteral("page_retry"));
        QCOMPARE(m_window->currentStatus(), 4);
        QCOMPARE(attempts.count(), 1);
        QCOMPARE(edit->text(), text);
        QCOMPARE(m_window->focusWidget(), edit);
        testenv::click(*notice, "btn_reinput");
        QVERIFY(!notice->isVisible());
    }

    // A receiver that demands a password asks for it: a wrong one shows the
    // error page, the right one connects; Cancel leaves the window where it
    // was, with the focus back in the input.
    void passwordPrompt_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("wrong, then right") << false;
        QTest::newRow("cancelled") << true;
    }
    void passwordPrompt()
    {
        QFETCH(bool, cancel);
        QJsonObject r1 = identity("r1", "127.0.0.2", "Tavelo Sim");
        r1.insert("password", kPassword);
        QVERIFY(startSim({r1}));
        openWindow();
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{"Tavelo Sim"}, kWait);
        QDialog *prompt = topLevelDialog("DialogPassword");
        QVERIFY(prompt);
        bool stepsRan = false;
        testenv::whenVisible(*prompt, [&]() {
            stepsRan = true;
            QCOMPARE(testenv::currentPage(*prompt), QStringLiteral("page_input"));
            auto *field = prompt->findChild<QLineEdit *>("lineEdit");
            if (cancel) {
                testenv::click(*prompt, "btn_cancel");
                return;
            }
            QTest::keyClicks(field, "wrong1");
            testenv::click(*prompt, "btn_ok");
            QTRY_COMPARE_WITH_TIMEOUT(testenv::currentPage(*prompt), QStringLiteral("page_retry"), kWait);
            testenv::click(*prompt, "btn_reinput");
            QTest::keyClicks(field, kPassword.toLower());
            testenv::click(*prompt, "btn_ok");
        });
        // Typed, so that a cancel has an input to go back to.
        typeAndEnter("127.0.0.2");
        if (cancel) {
            QTRY_VERIFY_WITH_TIMEOUT(stepsRan && !prompt->isVisible(), kWait);
            QCOMPARE(m_window->currentStatus(), 4);
            QCOMPARE(page(), int(VexoraClientMain::PageDevices));
            QCOMPARE(m_window->focusWidget(), onPage<MyLineEdit>("lineEdit_pincode"));
            QVERIFY(IPConnectDataHelper::instance()->getIPConnectDataList().isEmpty());
            QVERIFY(eventsSinceMark({{"service", "heartbeat"}, {"event", "connected"}}).isEmpty());
            return;
        }
        waitConnected("Tavelo Sim");
        QVERIFY(stepsRan);
        const QList<QJsonObject> checks = eventsSinceMark({{"service", "command"}, {"event", "request"},
                                                           {"command", "CHECKPASSWORD"}});
        QCOMPARE(checks.size(), 2);
        QVERIFY(checks.at(0).value("accepted").isNull());
        QCOMPARE(checks.at(1).value("accepted").toString(), QStringLiteral("password"));
        QVERIFY(!waitEvent({{"service", "json"}, {"event", "hello"}}).isEmpty());
    }

    // A typed receiver is in the history after the program starts again
    // (the settings file), shows in the popup under the input, and picking
    // it there connects.
    void historySurvivesRestart()
    {
        QJsonObject r1 = identity("r1", "127.0.0.2", "Tavelo Sim");
        r1.insert("discovery", silentDiscovery());
        QVERIFY(startSim({r1}));
        openWindow();
        typeAndEnter("127.0.0.2");
        waitConnected("Tavelo Sim");
        QTest::mouseClick(child<QPushButton>("btn_disconnect_device"), Qt::LeftButton);
        m_window.reset();

        // A new start reads the history from the file alone.
        IPConnectDataHelper::instance()->string2List(QString());
        QVERIFY(IPConnectDataHelper::instance()->getIPConnectDataList().isEmpty());
        IPConnectDataHelper::instance()->reloadIPConnectData();
        openWindow();
        auto *popup = m_window->findChild<QWidget *>("IPConnectHistoryWidget");
        QVERIFY(popup);
        QTest::mouseClick(onPage<MyLineEdit>("lineEdit_pincode"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible(), 20000);
        auto *list = popup->findChild<QListWidget *>("listWidget");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->itemWidget(list->item(0))->findChild<QLabel *>("label")->text(),
                 QStringLiteral("127.0.0.2 (Tavelo Sim)"));
        testenv::keepScreenshot(m_window->grab().toImage(), QStringLiteral("receivers-history-popup"));
        // Centred under the address field, 10 pixels in from each end.
        const QWidget *field = onPage<QWidget>("widget_pincode");
        const QRect fieldRect(field->mapTo(m_window.get(), QPoint(0, 0)), field->size());
        QCOMPARE(popup->geometry().center().x(), fieldRect.center().x());
        QCOMPARE(popup->width(), fieldRect.width() - 20);
        // A typed prefix that no entry starts with closes it.
        QTest::keyClicks(onPage<MyLineEdit>("lineEdit_pincode"), "10");
        QVERIFY(!popup->isVisible());
        QTest::keyClick(onPage<MyLineEdit>("lineEdit_pincode"), Qt::Key_Backspace);
        QTest::keyClick(onPage<MyLineEdit>("lineEdit_pincode"), Qt::Key_Backspace);
        QVERIFY(popup->isVisible());

        m_mark = m_sim->mark();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        waitConnected("Tavelo Sim");
        QVERIFY(!popup->isVisible());
        QVERIFY(!waitEvent({{"service", "json"}, {"event", "hello"}}).isEmpty());
    }

    // The network check's loss ends the connection, pauses the purge and
    // takes the input away on the not-found page (the network text turns
    // red); its return starts the list afresh and gives the input back.
    void networkLostAndBack()
    {
        QVERIFY(startSim({identity("r1", "127.0.0.2", "Tavelo Sim")}));
        openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(connectButtonOf("Tavelo Sim"), kWait);
        QTest::mouseClick(connectButtonOf("Tavelo Sim"), Qt::LeftButton);
        waitConnected("Tavelo Sim");
        QVERIFY(!waitEvent({{"service", "json"}, {"event", "hello"}}).isEmpty());

        MainWindowProbe probe(*m_window);
        probe.status(13);
        QCOMPARE(page(), int(VexoraClientMain::PageNotFound));
        QVERIFY(!waitEvent({{"service", "json"}, {"event", "closed"}}).isEmpty());
        QVERIFY(!waitEvent({{"service", "heartbeat"}, {"event", "closed"}}).isEmpty());
        QVERIFY(!child<QTimer>("purgeTimer")->isActive());
        QVERIFY(onPage<QWidget>("widget_pincode")->isHidden());
        QVERIFY(onPage<QLabel>("label_connect_same_net")->isHidden());
        QCOMPARE(onPage<QLabel>("label_current_net")->styleSheet(), QStringLiteral("color:red;"));
        // A batch still shows the list meanwhile; the purge does not run.
        QTRY_COMPARE_WITH_TIMEOUT(page(), int(VexoraClientMain::PageDevices), kWait);

        probe.status(14);
        QVERIFY(child<QTimer>("purgeTimer")->isActive());
        QCOMPARE(rows(), QStringList());
        QTRY_COMPARE_WITH_TIMEOUT(rows(), QStringList{"Tavelo Sim"}, kWait);
        auto *notFound = m_window->findChild<QWidget *>("DevieceNotFoundWidget");
        QVERIFY(!notFound->findChild<QWidget *>("widget_pincode")->isHidden());
        QCOMPARE(notFound->findChild<QLabel *>("label_current_net")->styleSheet(), QStringLiteral("color:#9A9A9A;"));
    }

    // A receiver that takes the connection and then never answers: the
    // attempt ends on the list with the time-out message, for the control
    // channel and for the keep-alive alike.
    void unansweredReceiverSaysSo_data()
    {
        QTest::addColumn<bool>("legacy");
        QTest::newRow("control channel") << false;
        QTest::newRow("legacy keep-alive") << true;
    }
    void unansweredReceiverSaysSo()
    {
        QFETCH(bool, legacy);
        QJsonObject r1 = identity("r1", "127.0.0.2", "Tavelo Sim");
        if (legacy) {
            r1.insert("feature", "1000000");
            r1.insert("command", QJsonObject{{"keepalive", QJsonObject{{"mode", "silent"}}}});
        } else {
            r1.insert("json", QJsonObject{{"mode", "silent"}});
        }
        QVERIFY(startSim({r1}));
        openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(connectButtonOf("Tavelo Sim"), kWait);
        QTest::mouseClick(connectButtonOf("Tavelo Sim"), Qt::LeftButton);
        // The loading page moves on once the attempt ends: judged as the wait saw it.
        QVERIFY(testenv::processEventsUntil([&] { return page() == int(VexoraClientMain::PageLoading); }, kWait));
        QVERIFY(!waitEvent({{"service", legacy ? "command" : "json"}, {"event", legacy ? "keepalive" : "hello"}})
                     .isEmpty());

        const auto message = []() -> QLabel * {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *text = w->findChild<QLabel *>(QStringLiteral("label_msg_msg"));
                if (w->isVisible() && text && !text->text().isEmpty())
                    return text;
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(message(), kWait);
        QCOMPARE(message()->text(), QStringLiteral("Connection timeout!"));
        QCOMPARE(page(), int(VexoraClientMain::PageDevices));
        QVERIFY(!waitEvent({{"service", "heartbeat"}, {"event", "closed"}}).isEmpty());
        testenv::click(*message()->window(), "btn_OK_msg");
    }

    // Cancel while the receiver is slow to answer: the attempt ends with no
    // connection, and the window stays on the list.
    void cancelDuringSlowExchange()
    {
        // The receiver answers the password question only when the test
        // says so, and the exchange waits for it that long: the cancel
        // surely falls inside the wait however slow the machine.
        QJsonObject r1 = identity("r1", "127.0.0.2", "Tavelo Sim");
        r1.insert("command", QJsonObject{{"passwordconfig", QJsonObject{{"reply", QJsonValue::Null}}}});
        QVERIFY(startSim({r1}));
        ConnectServerHelper *helper = ConnectServerHelper::instance();
        const auto restore = qScopeGuard([helper] { helper->setTiming(ConnectServerHelper::Timing()); });
        ConnectServerHelper::Timing longWait;
        longWait.addressReplyMs = 600000;
        helper->setTiming(longWait);
        openWindow();
        QTRY_VERIFY_WITH_TIMEOUT(connectButtonOf("Tavelo Sim"), kWait);
        QSignalSpy finished(helper, &ConnectServerHelper::connectFinishSignal);
        QTest::mouseClick(connectButtonOf("Tavelo Sim"), Qt::LeftButton);
        QDialog *loading = topLevelDialog("DialogLoading");
        QVERIFY(loading);
        QTRY_VERIFY_WITH_TIMEOUT(loading->isVisible(), kWait);
        QVERIFY(!waitEvent({{"service", "command"}, {"event", "request"}, {"command", "GETPASSWORDCONFIG"}}).isEmpty());
        testenv::click(*loading, "btn_cancel_request");
        QVERIFY(!loading->isVisible());
        QVERIFY(m_sim->command({{"cmd", "push"}, {"service", "command"}, {"payload", "{\"mode\":\"open\"}"}})
                    .value("ok")
                    .toBool());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
        QVERIFY(!ConnectServerHelper::instance()->isBusy());
        QCOMPARE(page(), int(VexoraClientMain::PageDevices));
        QCOMPARE(m_window->currentStatus(), 33);
        for (const char *service : {"heartbeat", "json"})
            QVERIFY(eventsSinceMark({{"service", service}, {"event", "connected"}}).isEmpty());
        QVERIFY(eventsSinceMark({{"service", "command"}, {"event", "request"}, {"command", "getServerInfo"}})
                    .isEmpty());
    }
};

QTEST_MAIN(TestReceivers)
#include "tst_receivers.moc"
