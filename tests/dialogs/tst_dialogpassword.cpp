// The receiver password dialog under the test X server, checking against
// the receiver simulator's command port: right, wrong and preset passwords,
// what counts as acceptance, timeouts, cancelling, and a late answer to a
// cancelled prompt.

#include "dialogs/dialogpassword.h"
#include "tests/support/catalogue.h"
#include "tests/support/eventwait.h"
#include "tests/support/dialogsteps.h"
#include "tests/support/logcapture.h"
#include "tests/support/looks.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "widgetkit/fontsubstitutes.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

using testenv::currentPage;
using testenv::click;
using testenv::whenShown;

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");

// The name must match the object name in the form: findChild() gives null for an unknown one, and
// the tests use the result unchecked.
QLineEdit *edit(DialogPassword &d)
{
    return d.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
}
// Searches for a plain QWidget so that labels, buttons and the text field can be asked alike.
int pixelSize(DialogPassword &d, const char *name)
{
    return d.findChild<QWidget *>(QLatin1String(name))->font().pixelSize();
}

// Short waits for tests that run into them. The reply wait of 600 ms has to stay below the 900 ms
// delay of the "answer later than the wait" row, or that row would be accepted.
DialogPassword::Timing fast()
{
    DialogPassword::Timing t;
    t.connectWaitMs = 1000;
    t.replyWaitMs = 600;
    return t;
}

// Builds a simulator command that changes a setting named by a dotted path:
// "command.checkpassword" takes a whole object, "command.checkpassword.delay_ms" a single value.
QJsonObject set(const QString &path, const QJsonValue &value)
{
    return QJsonObject{{"cmd", "set"}, {"path", path}, {"value", value}};
}

} // namespace

// One simulator serves all the tests here. showPasswordDialog() blocks until the prompt ends, so a
// test first registers with whenShown() what the user does, then makes the call and checks its
// result. A callback has to end the prompt, by an accepted password, a cancel or reject(), or the
// call does not return.
class TestDialogPassword : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(testenv::installEnglishCatalogue(m_translator));
        installFontSubstitutes();
        // The tests talk to the command port alone, so the receiver's other services are switched
        // off.
        QJsonObject off{{"enabled", false}};
        QJsonObject scenario{{"identities", QJsonArray{QJsonObject{
                                                {"password", "TAV123"}, {"discovery", off}, {"json", off},
                                                {"rtsp", off}, {"video", off}, {"audio", off}, {"cursor", off},
                                                {"remote_input", off}, {"heartbeat", off}, {"mirror_state", off}}}}};
        // A failure here makes Qt Test skip the test functions, which could not get an answer
        // without the simulator.
        QVERIFY2(m_sim.start(scenario), qPrintable(m_sim.errorString()));
    }
    void init()
    {
        // Runs before each test and data row and sends the full set of values, so nothing an
        // earlier test changed remains. The 700 ms delay from lateAnswerAfterCancel(), for
        // example, would outlast the 600 ms wait of fast() and make listEntries() fail.
        QVERIFY(m_sim.command(set("command.checkpassword",
                                  QJsonObject{{"variant", QJsonValue::Null}, {"delay_ms", 0}, {"split_ms", 300},
                                              {"success_text", "success"}, {"fail_text", "fail"}}))
                    .value("ok").toBool());
    }
    // No password typed in any test reaches the program's log.
    void cleanupTestCase()
    {
        // Two of these are in the upper case form in which the field holds what was typed.
        for (const char *secret : {"TAV123", "WRONG1", "abc"})
            QVERIFY2(!m_log.contains(QLatin1String(secret)), secret);
    }

    void sizes_data()
    {
        QTest::addColumn<int>("longSide");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<int>>("pixels");
        QTest::newRow("1366") << 1366 << QSize(320, 220) << QList<int>{18, 16, 14};
        QTest::newRow("1920") << 1920 << QSize(320, 220) << QList<int>{18, 16, 14};
        // Slightly above 1920 the size is still the base size; the next row shows it grown.
        QTest::newRow("1929") << 1929 << QSize(320, 220) << QList<int>{18, 16, 14};
        QTest::newRow("2560") << 2560 << QSize(419, 286) << QList<int>{23, 21, 18};
        QTest::newRow("3840") << 3840 << QSize(619, 419) << QList<int>{35, 31, 27};
    }
    void sizes()
    {
        QFETCH(int, longSide);
        QFETCH(QSize, size);
        QFETCH(QList<int>, pixels);
        QCOMPARE(DialogPassword::sizeForLongSide(longSide), size);
        // Starting from 0 makes an output that was not filled in show up as a wrong size.
        int title = 0, button = 0, hint = 0;
        DialogPassword::pixelSizesForLongSide(longSide, &title, &button, &hint);
        // The extra parentheses keep the commas inside the braces from being read as further macro
        // arguments.
        QCOMPARE((QList<int>{title, button, hint}), pixels);
    }

    // The test screen is 1920 x 1080.
    void builtForm()
    {
        // The dialog is built but not shown, so this is its state before a prompt: the loading
        // page is in front, and showPasswordDialog() turns to the input page.
        DialogPassword d;
        QCOMPARE(d.size(), QSize(320, 220));
        QCOMPARE(pixelSize(d, "label_title"), 18);
        QCOMPARE(pixelSize(d, "lineEdit"), 18);
        QCOMPARE(pixelSize(d, "btn_ok"), 16);
        QCOMPARE(pixelSize(d, "label_error_tip_2"), 16);
        // The three font sizes are those of the 1920 row in sizes_data(): 18 for title and field,
        // 16 for button and error text, 14 for the empty-input hint.
        QCOMPARE(pixelSize(d, "label_empty"), 14);
        QCOMPARE(d.windowTitle(), QStringLiteral("Tavelo"));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(currentPage(d), QStringLiteral("page_loading"));
        QCOMPARE(d.findChild<QLabel *>("label_loading")->text(), QStringLiteral("Loading..."));
        QCOMPARE(d.findChild<QPushButton *>("btn_retry")->text(), QStringLiteral("Enter again"));
        // As the default button, OK is also pressed by the Enter key.
        QVERIFY(d.findChild<QPushButton *>("btn_ok")->isDefault());
    }

    // Typed letters go out in upper case, at most eight, and the screen shows
    // only masks; the receiver accepts and the dialog hands over the password.
    void rightPassword()
    {
        DialogPassword d;
        d.setTiming(fast());
        // The simulator keeps its events across tests; the mark limits the later search to
        // requests made from here on.
        const int mark = m_sim.mark();
        whenShown(d, [&]() {
            QCOMPARE(currentPage(d), QStringLiteral("page_input"));
            QCOMPARE(d.findChild<QLabel *>("label_title")->text(), QStringLiteral("Please enter the password for Hall"));
            // Twelve characters are typed and the first eight stay, in upper case.
            QTest::keyClicks(edit(d), "tav123456789");
            QCOMPARE(edit(d)->text(), QStringLiteral("TAV12345"));
            edit(d)->clear();
            QTest::keyClicks(edit(d), "tav123");
            QCOMPARE(edit(d)->text(), QStringLiteral("TAV123"));
            // The six characters typed differ, so six equal ones on the screen can only be a mask.
            QCOMPARE(edit(d)->displayText(), QString(6, edit(d)->displayText().at(0)));
            // The mask must not be one of the typed characters either, in upper or lower case.
            QVERIFY(!QStringLiteral("TAV123tav").contains(edit(d)->displayText().at(0)));
            click(d, "btn_ok");
            // The wait page is there as soon as the click returns; the receiver's answer is
            // handled later, once the event loop runs again.
            QCOMPARE(currentPage(d), QStringLiteral("page_loading"));
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, "Hall"), 1);
        QCOMPARE(d.getPassword(), QStringLiteral("TAV123"));
        const QJsonObject request =
            m_sim.waitEvent({{"service", "command"}, {"event", "request"}, {"command", "CHECKPASSWORD"}}, 20000, mark);
        // An empty object means that no such request was seen within the 20 seconds.
        QVERIFY(!request.isEmpty());
        QCOMPARE(request.value("args").toArray().first().toString(), QStringLiteral("TAV123"));
        QCOMPARE(request.value("framed").toBool(), true);
    }

    // A refusal leads to the retry page; "enter again" returns to an empty
    // field; an empty field is not sent.
    void wrongPassword()
    {
        DialogPassword d;
        d.setTiming(fast());
        const int mark = m_sim.mark();
        whenShown(d, [&]() {
            // Pressed with the field still empty: the hint appears and the prompt stays where it
            // is. The count of one request at the end shows that this click sent nothing.
            click(d, "btn_ok");
            QVERIFY(d.findChild<QLabel *>("label_empty")->isVisible());
            QCOMPARE(currentPage(d), QStringLiteral("page_input"));
            QTest::keyClicks(edit(d), "wrong1");
            click(d, "btn_ok");
            // The waiting macro keeps events running inside the callback, so the refusal can
            // arrive while the prompt is open.
            QTRY_COMPARE_WITH_TIMEOUT(currentPage(d), QStringLiteral("page_retry"), 20000);
            click(d, "btn_reinput");
            QCOMPARE(currentPage(d), QStringLiteral("page_input"));
            QCOMPARE(edit(d)->text(), QString());
            click(d, "btn_cancel");
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, QString()), 0);
        // After a cancel there is no password to fetch, although one was typed and sent.
        QCOMPARE(d.getPassword(), QString());
        QCOMPARE(m_sim.events({{"event", "request"}, {"command", "CHECKPASSWORD"}}, mark).size(), 1);
    }

    // A preset password sent at once and refused: the user gets an empty
    // field to type into, not the retry page; a preset in lower case goes
    // out in upper case.
    void presetPassword()
    {
        DialogPassword d;
        d.setTiming(fast());
        int mark = m_sim.mark();
        whenShown(d, [&]() {
            // Turning to the input page is the sign that the preset was refused; typing before
            // that would go to a prompt still waiting for its answer.
            QTRY_COMPARE_WITH_TIMEOUT(currentPage(d), QStringLiteral("page_input"), 20000);
            QCOMPARE(edit(d)->text(), QString());
            QTest::keyClicks(edit(d), "TAV123");
            click(d, "btn_ok");
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, "Hall", "nope", true), 1);
        QList<QJsonObject> sent = m_sim.events({{"event", "request"}, {"command", "CHECKPASSWORD"}}, mark);
        // One request for the preset and one for the password typed after it.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.first().value("args").toArray().first().toString(), QStringLiteral("NOPE"));

        mark = m_sim.mark();
        // No callback this time: the preset is right, so the prompt accepts by itself. If it were
        // refused, the prompt would stay open and this call would not return.
        QCOMPARE(d.showPasswordDialog(kReceiver, "Hall", "tav123", true), 1);
        sent = m_sim.events({{"event", "request"}, {"command", "CHECKPASSWORD"}}, mark);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("args").toArray().first().toString(), QStringLiteral("TAV123"));
    }

    // What the answer must hold: "success" anywhere, in lower case, before
    // any zero byte, within the reply wait.
    void acceptanceRules_data()
    {
        // A row names just the settings that differ from the normal answer; acceptanceRules() lays
        // them over the full set.
        QTest::addColumn<QJsonObject>("checkpassword");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::newRow("success after other words")
            << QJsonObject{{"success_text", "xx success"}} << "TAV123" << 1;
        // The wrong password makes the simulator send its fail text, which here is the accepting
        // word in the wrong case.
        QTest::newRow("upper case only") << QJsonObject{{"fail_text", "SUCCESS"}} << "WRONG1" << 0;
        QTest::newRow("success after a zero byte") << QJsonObject{{"variant", "nul"}} << "WRONG1" << 0;
        // The password is right, so lateness alone causes the refusal: 900 ms against a wait of
        // 600.
        QTest::newRow("answer later than the wait") << QJsonObject{{"delay_ms", 900}} << "TAV123" << 0;
        QTest::newRow("connection closed") << QJsonObject{{"variant", "close"}} << "TAV123" << 0;
    }
    void acceptanceRules()
    {
        QFETCH(QJsonObject, checkpassword);
        QFETCH(QString, typed);
        QFETCH(int, result);
        QJsonObject cp{{"variant", QJsonValue::Null}, {"delay_ms", 0}, {"split_ms", 300},
                       {"success_text", "success"}, {"fail_text", "fail"}};
        // The late row, for example, changes delay_ms to 900 and keeps "success" as the answer to
        // the right password.
        for (auto it = checkpassword.begin(); it != checkpassword.end(); ++it)
            cp.insert(it.key(), it.value());
        QVERIFY(m_sim.command(set("command.checkpassword", cp)).value("ok").toBool());
        DialogPassword d;
        d.setTiming(fast());
        whenShown(d, [&]() {
            QTest::keyClicks(edit(d), typed);
            click(d, "btn_ok");
            // Either outcome ends the wait: the retry page after a refusal, or a hidden dialog
            // after acceptance. The loading page counts as neither.
            QTRY_VERIFY_WITH_TIMEOUT(currentPage(d) == QLatin1String("page_retry") || !d.isVisible(), 20000);
            // A refused prompt stays open and has to be closed to give 0. An accepted one is left
            // alone so that its result of 1 stands.
            if (d.isVisible())
                d.reject();
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, "Hall"), result);
    }

    // While shown, a second prompt gets 0 at once and changes nothing.
    void alreadyShown()
    {
        DialogPassword d;
        d.setTiming(fast());
        // Starts at -1 so that a nested call that was not made cannot pass for one that returned
        // 0.
        int nested = -1;
        whenShown(d, [&]() {
            QTest::keyClicks(edit(d), "ab");
            // This call must come back at once; a second blocking prompt would stop the callback
            // before it reaches the cancel click.
            nested = d.showPasswordDialog("127.0.0.9", "Other");
            QCOMPARE(edit(d)->text(), QStringLiteral("AB"));
            click(d, "btn_cancel");
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, "Hall"), 0);
        QCOMPARE(nested, 0);
    }

    // The answer to a cancelled prompt arrives while the next prompt is
    // open: it neither accepts that prompt nor hands over its password.
    void lateAnswerAfterCancel()
    {
        QVERIFY(m_sim.command(set("command.checkpassword.delay_ms", 700)).value("ok").toBool());
        DialogPassword::Timing t = fast();
        // The answer comes after 700 ms, inside this wait. With the 600 ms of fast() the check
        // would have timed out by itself, and its success could not reach the second prompt.
        t.replyWaitMs = 2000;
        DialogPassword d;
        d.setTiming(t);
        whenShown(d, [&]() {
            QTest::keyClicks(edit(d), "tav123");
            click(d, "btn_ok");
            QCOMPARE(currentPage(d), QStringLiteral("page_loading"));
            // Closes the prompt while its check is still under way.
            d.reject();
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, "Hall"), 0);

        // The callback records what it sees and the checks follow after the prompt has ended: a
        // failed check inside the callback would return from it before the cancel click and leave
        // the prompt open.
        bool stillOpen = false;
        bool answered = false;
        QString page;
        // Created before the second prompt opens, so the message about the earlier check cannot be
        // missed.
        testenv::LogCapture log;
        whenShown(d, [&]() {
            // The first check's "success" comes meanwhile.
            answered = testenv::processEventsUntil(
                [&] { return log.contains(QStringLiteral("ignored the result of an earlier check")); }, 20000);
            stillOpen = d.isVisible();
            page = currentPage(d);
            click(d, "btn_cancel");
        });
        // The second prompt is for another address, so taking over the first answer would let the
        // user in on the word of the wrong receiver.
        QCOMPARE(d.showPasswordDialog("127.0.0.3", "Other room"), 0);
        QVERIFY(answered);
        QVERIFY(stillOpen);
        QCOMPARE(page, QStringLiteral("page_input"));
        QCOMPARE(d.getPassword(), QString());
    }

    // The error notice: the retry page, shown without waiting; "enter
    // again" closes it.
    void errorNotice()
    {
        DialogPassword d;
        // Unlike showPasswordDialog() this returns with the dialog still open, so the checks can
        // follow directly without a callback.
        d.showErrorPage();
        QVERIFY(d.isVisible());
        QVERIFY(d.isModal());
        QCOMPARE(currentPage(d), QStringLiteral("page_retry"));
        QCOMPARE(d.findChild<QLabel *>("label_error_tip_2")->text(),
                 QStringLiteral("Incorrect input or not connected to the same network"));
        // In a prompt this button leads back to the input page, as in wrongPassword(); in the
        // notice it closes the dialog.
        click(d, "btn_reinput");
        QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 20000);
    }

    // List entries: no prompt unless the mask demands a password; the
    // check goes to the entry's address. Names are shown as plain text.
    void listEntries()
    {
        DialogPassword d;
        d.setTiming(fast());
        // This mask differs from the one further down in its fifth character, 0 against 4. With
        // the 0 the call returns true without opening a prompt.
        QVERIFY(d.showPasswordDialogFor(DeviceEntry{"Open", kReceiver, "100000"}));
        QVERIFY(!d.isVisible());
        const int mark = m_sim.mark();
        whenShown(d, [&]() {
            QLabel *title = d.findChild<QLabel *>("label_title");
            QCOMPARE(title->text(), QStringLiteral("Please enter the password for <b>Hall</b>"));
            // With Qt's automatic format the tags in the name would be taken as markup and "Hall"
            // shown in bold.
            QCOMPARE(title->textFormat(), Qt::PlainText);
            QTest::keyClicks(edit(d), "tav123");
            click(d, "btn_ok");
        });
        QVERIFY(d.showPasswordDialogFor(DeviceEntry{"<b>Hall</b>", kReceiver, "100040"}));
        QCOMPARE(m_sim.events({{"event", "request"}, {"command", "CHECKPASSWORD"}}, mark).size(), 1);

        whenShown(d, [&]() {
            // Without a receiver name the title is a general request with no name in it.
            QCOMPARE(d.findChild<QLabel *>("label_title")->text(), QStringLiteral("input password"));
            click(d, "btn_cancel");
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, QString()), 0);
    }

    // Every page a person meets, in each language and screen size: the
    // prompt (with a long receiver name and the empty-input hint), the
    // wait, and the refusal; no text is cut off.
    void looks_data() { testenv::addLookRows(); }
    void looks()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        DialogPassword d;
        // A failed comparison leaves this helper, not the callback, so the callback still gets to
        // reject() and the prompt ends.
        const auto lookAt = [&](const char *page) {
            QCOMPARE(currentPage(d), QLatin1String(page));
            look.keep(d, QStringLiteral("dialogpassword-%1").arg(page));
            VERIFY_TEXTS_FIT(d);
        };
        whenShown(d, [&]() {
            // The field is empty, so this brings up the hint for the picture and sends nothing.
            click(d, "btn_ok");
            lookAt("page_input");
            // The wait and retry pages are turned to directly, 0 for the wait and -1 for the
            // refusal, so no check has to be sent or waited for.
            d.changeLayoutStatus(0);
            lookAt("page_loading");
            d.changeLayoutStatus(-1);
            lookAt("page_retry");
            d.reject();
        });
        QCOMPARE(d.showPasswordDialog(kReceiver, "Meeting Room Projector (3rd floor)"), 0);
    }

private:
    // A member, so it collects from before the first test until cleanupTestCase() searches it for
    // passwords.
    testenv::LogCapture m_log;
    testenv::ReceiverSim m_sim;
    // Qt does not take ownership of an installed translator, so it has to live as long as the
    // tests that compare English texts.
    QTranslator m_translator;
};

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestDialogPassword)
#include "tst_dialogpassword.moc"
