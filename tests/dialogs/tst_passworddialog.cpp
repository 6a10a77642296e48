/*
 * Runs the password dialog against a fake command peer on a loopback address and checks its sizes,
 * pages, texts, return values and the exact bytes it sends. A test that prompts first registers a
 * callback with whenShown, then calls showPasswordDialog or showPasswordDialogFor, which returns
 * once the dialog has closed. The callback therefore plays the user, typing, clicking OK or
 * rejecting while that call is still running. The peer's recorded requests are compared
 * afterwards. The translator installed in initTestCase serves all the tests, since they compare
 * English texts.
 */
#include "dialogs/passworddialog.h"
#include "tests/support/catalogue.h"
#include "tests/support/dialogsteps.h"
#include "tests/support/fakecommandport.h"
#include "tests/support/looks.h"
#include "tests/support/testenv.h"
#include "widgetkit/fontsubstitutes.h"
#include "widgetkit/getscreenlongside.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include <functional>

using testenv::currentPage;
using testenv::whenShown;

namespace {

// The lookup goes by object name, so renaming the widget in the dialog makes this return null,
// which the callers dereference unchecked.
QLabel *label(PassWorddialog &d)
{
    return d.findChild<QLabel *>(QStringLiteral("label"));
}
QLineEdit *edit(PassWorddialog &d)
{
    return d.findChild<QLineEdit *>(QStringLiteral("lineEdit"));
}
void clickOk(PassWorddialog &d)
{
    QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btn_OK")), Qt::LeftButton);
}

// The 500 ms reply wait has to stay above the 300 ms delay that destroyedDuringCheck gives its
// reply.
PassWorddialog::Timing shortTiming()
{
    PassWorddialog::Timing t;
    t.connectWaitMs = 1000;
    t.replyWaitMs = 500;
    return t;
}

} // namespace

class TestPassWorddialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(testenv::installEnglishCatalogue(m_translator));
        installFontSubstitutes();
    }

    void sizes_data()
    {
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024") << 1024 << QSize(300, 150);
        QTest::newRow("1607") << 1607 << QSize(300, 150);
        // One pixel more than the row before moves the width from 300 to 301, while the height
        // stays at 150. Below that step, 1024 and 1607 give the same size.
        QTest::newRow("1608") << 1608 << QSize(301, 150);
        QTest::newRow("1920") << 1920 << QSize(360, 180);
        QTest::newRow("3840") << 3840 << QSize(720, 360);
    }
    void sizes()
    {
        QFETCH(int, screenWidth);
        // QTEST fetches the expected value from the "size" column itself, so only the input needs
        // QFETCH.
        QTEST(PassWorddialog::sizeForScreenWidth(screenWidth), "size");
    }

    // On the 1920 x 1080 test screen.
    void sizedFromTheScreen()
    {
        // Checked first because the 360 x 180 below holds only for a long side of 1920.
        QCOMPARE(getScreenLongSide(), 1920);
        PassWorddialog dialog;
        QCOMPARE(dialog.size(), QSize(360, 180));
        QCOMPARE(currentPage(dialog), QStringLiteral("page_loard"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavelo"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label_progress"))->text(), QStringLiteral("Verifying..."));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        // Qt::Tool shares bits with Qt::Dialog and Qt::Popup, so the whole type field is compared;
        // a plain AND would accept those types too.
        QVERIFY((dialog.windowFlags() & Qt::WindowType_Mask) == Qt::Tool);
    }

    // An empty password is sent like any other; the refusal shows the error.
    void emptyPasswordRefused()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("CHECKPASSWORD", QByteArray("fail"));
        PassWorddialog dialog;
        dialog.setTiming(shortTiming());
        bool sawLoading = false;
        whenShown(dialog, [&]() {
            QCOMPARE(currentPage(dialog), QStringLiteral("page_password"));
            QCOMPARE(label(dialog)->text(), QStringLiteral("Input Password"));
            clickOk(dialog);
            // Read straight after the click, before the wait below lets the refusal bring the
            // password page back. The check after the dialog closes also proves that the callback
            // got this far.
            sawLoading = currentPage(dialog) == QLatin1String("page_loard");
            QTRY_COMPARE_WITH_TIMEOUT(label(dialog)->text(), QStringLiteral("Password error!"), 20000);
            dialog.reject();
        });
        QCOMPARE(dialog.showPasswordDialog(QStringLiteral("127.0.0.3")), int(QDialog::Rejected));
        QVERIFY(sawLoading);
        QCOMPARE(currentPage(dialog), QStringLiteral("page_password"));
        QCOMPARE(label(dialog)->styleSheet(), QStringLiteral("color: red;"));
        // The empty password leaves an empty second line, hence three line ends in a row;
        // acceptedPassword has "abc12" in that place.
        QCOMPARE(peer.requests(), QList<QByteArray>{"CHECKPASSWORD\r\n\r\n\r\n"});
    }

    // Letters and digits only, sent as typed (no upper-casing), shown as masks.
    void acceptedPassword()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        peer.setReply("CHECKPASSWORD", QByteArray("check success"));
        PassWorddialog dialog;
        dialog.setTiming(shortTiming());
        whenShown(dialog, [&]() {
            // The hyphen and the space are dropped as they are typed, which leaves five
            // characters.
            QTest::keyClicks(edit(dialog), QStringLiteral("ab-c 12"));
            QCOMPARE(edit(dialog)->text(), QStringLiteral("abc12"));
            // Five copies of one character are expected, and the next check makes sure that
            // character is not one from the password.
            QCOMPARE(edit(dialog)->displayText(), QString(5, edit(dialog)->displayText().at(0)));
            QVERIFY(!QStringLiteral("abc12").contains(edit(dialog)->displayText().at(0)));
            // A second prompt while this one is shown opens nothing.
            QCOMPARE(dialog.showPasswordDialog(QStringLiteral("127.0.0.4")), 0);
            clickOk(dialog);
        });
        QCOMPARE(dialog.showPasswordDialog(QStringLiteral("127.0.0.3")), int(QDialog::Accepted));
        QCOMPARE(peer.requests(), QList<QByteArray>{"CHECKPASSWORD\r\nabc12\r\n\r\n"});
    }

    void listEntries()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.5"));
        peer.setReply("CHECKPASSWORD", QByteArray("success"));
        PassWorddialog dialog;
        dialog.setTiming(shortTiming());
        // No password demanded: true at once, nothing shown.
        QVERIFY(dialog.showPasswordDialogFor({QStringLiteral("Hall"), QStringLiteral("127.0.0.5"),
                                              QStringLiteral("100000")}));
        QVERIFY(!dialog.isVisible());
        QVERIFY(peer.requests().isEmpty());
        // Bit 6: the prompt checks against the entry's address.
        whenShown(dialog, [&]() {
            QTest::keyClicks(edit(dialog), QStringLiteral("PW1"));
            clickOk(dialog);
        });
        // The flags are read as hexadecimal: "40" is 0x40, which is bit 6, while the "100000"
        // above sets only bit 20 and so asks for no password.
        QVERIFY(dialog.showPasswordDialogFor({QStringLiteral("Hall"), QStringLiteral("127.0.0.5"),
                                              QStringLiteral("40")}));
        QCOMPARE(peer.requests(), QList<QByteArray>{"CHECKPASSWORD\r\nPW1\r\n\r\n"});
    }

    // The dialog may go while its check still runs.
    void destroyedDuringCheck()
    {
        FakeCommandPort peer(QStringLiteral("127.0.0.3"));
        FakeCommandPort::Reply late;
        late.first = "success";
        late.delayMs = 300;
        peer.setReply("CHECKPASSWORD", late);
        // Created on the heap so that it can be deleted while the reply, delayed by 300 ms, is
        // still outstanding.
        auto *dialog = new PassWorddialog;
        dialog->setTiming(shortTiming());
        whenShown(*dialog, [dialog]() {
            clickOk(*dialog);
            dialog->reject();
        });
        QCOMPARE(dialog->showPasswordDialog(QStringLiteral("127.0.0.3")), int(QDialog::Rejected));
        delete dialog;
        // The request may reach the peer only after the dialog is gone, so its arrival is awaited
        // before the 600 ms pause, which outlasts the reply's delay.
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 1, 20000);
        QTest::qWait(600);   // the check ends and its result finds no dialog
    }

    // The prompt, the check and the refusal in each language, sized as on
    // each screen (the dialog reads Qt's primary screen, which here stays
    // 1920 x 1080); no text is cut off.
    void looks_data() { testenv::addLookRows(); }
    void looks()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        PassWorddialog dialog;
        // Replaces the size the constructor took from the primary screen with the one for this
        // row's screen.
        dialog.setFixedSize(PassWorddialog::sizeForScreenWidth(look.screen().width()));
        const auto lookAt = [&](const char *name) {
            look.keep(dialog, QStringLiteral("passworddialog-%1").arg(name));
            VERIFY_TEXTS_FIT(dialog);
        };
        whenShown(dialog, [&]() {
            lookAt("prompt");
            // The states are set directly, 0 for checking and -1 for refused, so no peer has to
            // answer.
            dialog.changeLayoutStatus(0);
            lookAt("checking");
            dialog.changeLayoutStatus(-1);
            lookAt("refused");
            dialog.reject();
        });
        QCOMPARE(dialog.showPasswordDialog(QStringLiteral("127.0.0.3")), int(QDialog::Rejected));
    }

private:
    // A member, because a QTranslator removes itself from the application when destroyed and the
    // later tests would lose their English texts.
    QTranslator m_translator;
};

QTEST_MAIN(TestPassWorddialog)
#include "tst_passworddialog.moc"
