// The notice dialog on the shared dialog frame: its size on several screens,
// its three pages and their buttons, and the painted card and shadow.
#include "dialogs/dialogpublic.h"
#include "tests/support/screenshot.h"
#include "tests/widgetkit/fakescreens.h"
#include "widgetkit/fontsubstitutes.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

namespace {

QString currentPage(DialogPublic &dialog)
{
    return dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget()->objectName();
}

QLabel *label(DialogPublic &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name));
}

QPushButton *button(DialogPublic &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

// Counts the three signals of one dialog.
struct Signals {
    explicit Signals(DialogPublic &dialog)
        : cancel(&dialog, &DialogPublic::cancelRequestSignal),
          allow(&dialog, &DialogPublic::allowInviteCastSignal),
          deny(&dialog, &DialogPublic::denyInviteCastSignal)
    {
    }
    QList<int> counts() const { return {cancel.count(), allow.count(), deny.count()}; }
    QSignalSpy cancel, allow, deny;
};

} // namespace

class TestDialogPublic : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { installFontSubstitutes(); }

    void sizeFollowsTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(370, 220) << 16;
        QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << QSize(370, 220) << 16;
        QTest::newRow("1366x768") << QSize(1366, 768) << QSize(370, 220) << 16;
        // a = trunc(2560 x 0.182) = 465: 485 x (465 x 200 / 350 + 20), 16 x 465 / 350 = 21.3.
        QTest::newRow("2560x1440") << QSize(2560, 1440) << QSize(485, 285) << 21;
        QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(718, 418) << 31;
    }
    void sizeFollowsTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, size);
        QFETCH(int, pixels);
        FakeScreens screens(screen);
        DialogPublic dialog;
        QCOMPARE(dialog.size(), size);
        for (const char *name : {"label_msg", "label_request_msg", "label_msg_msg", "btn_cancel", "btn_ok",
                                 "btn_cancel_request", "btn_OK_msg"}) {
            const QFont font = dialog.findChild<QWidget *>(QLatin1String(name))->font();
            QCOMPARE(font.pixelSize(), pixels);
            QCOMPARE(font.weight(), int(QFont::Normal));
        }
        // The family the form gives the labels stays.
        QCOMPARE(label(dialog, "label_msg")->font().family(), QString::fromUtf8("微软雅黑"));
    }

    // A second notice replaces the first without any signal; Esc closes as
    // a rejection and says nothing either.
    void replacingAndEscapeSayNothing()
    {
        DialogPublic dialog;
        Signals spies(dialog);
        dialog.showConfirm(QStringLiteral("title"), QStringLiteral("Room is inviting you"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(currentPage(dialog), QStringLiteral("page_confirm"));
        QCOMPARE(label(dialog, "label_msg")->text(), QStringLiteral("Room is inviting you"));
        QVERIFY(dialog.isModal());

        dialog.showRequest(QStringLiteral("title"), QStringLiteral("Waiting"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(currentPage(dialog), QStringLiteral("page_request"));
        QCOMPARE(label(dialog, "label_request_msg")->text(), QStringLiteral("Waiting"));
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0}));

        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0}));
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::addColumn<QList<int>>("counts"); // cancel, allow, deny
        QTest::newRow("accept") << "confirm" << "btn_ok" << int(QDialog::Accepted) << QList<int>{0, 1, 0};
        QTest::newRow("deny") << "confirm" << "btn_cancel" << int(QDialog::Rejected) << QList<int>{0, 0, 1};
        QTest::newRow("cancel request") << "request" << "btn_cancel_request" << int(QDialog::Rejected)
                                        << QList<int>{1, 0, 0};
    }
    // Each button closes the dialog first, then tells the owner once.
    void buttons()
    {
        QFETCH(QString, page);
        QFETCH(QString, button);
        QFETCH(int, result);
        QFETCH(QList<int>, counts);
        DialogPublic dialog;
        Signals spies(dialog);
        bool visibleAtSignal = true;
        const auto seen = [&]() { visibleAtSignal = dialog.isVisible(); };
        connect(&dialog, &DialogPublic::cancelRequestSignal, seen);
        connect(&dialog, &DialogPublic::allowInviteCastSignal, seen);
        connect(&dialog, &DialogPublic::denyInviteCastSignal, seen);
        if (page == QLatin1String("confirm"))
            dialog.showConfirm(QString(), QStringLiteral("text"));
        else
            dialog.showRequest(QString(), QStringLiteral("text"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(::button(dialog, qPrintable(button)), Qt::LeftButton);
        QCOMPARE(spies.counts(), counts);
        QVERIFY(!visibleAtSignal);
        QCOMPARE(dialog.result(), result);
    }

    // OK empties the text at once and closes a little later, silently.
    void okEmptiesTheTextThenCloses()
    {
        DialogPublic dialog;
        Signals spies(dialog);
        dialog.showMessage(QString(), QStringLiteral("Request is denied!"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(currentPage(dialog), QStringLiteral("page_message"));
        QTest::mouseClick(button(dialog, "btn_OK_msg"), Qt::LeftButton);
        QCOMPARE(label(dialog, "label_msg_msg")->text(), QString());
        QVERIFY(dialog.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), 20000);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0}));
    }

    // A notice shown right after OK, before the message has closed, stays:
    // the close belongs to the message that OK was pressed on.
    void aNoticeRightAfterOkStays_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("label");
        QTest::newRow("message") << "page_message" << "label_msg_msg";
        QTest::newRow("request") << "page_request" << "label_request_msg";
        QTest::newRow("invitation") << "page_confirm" << "label_msg";
    }
    void aNoticeRightAfterOkStays()
    {
        QFETCH(QString, page);
        QFETCH(QString, label);
        DialogPublic dialog;
        Signals spies(dialog);
        dialog.showMessage(QString(), QStringLiteral("Request is denied!"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(button(dialog, "btn_OK_msg"), Qt::LeftButton);
        if (page == QLatin1String("page_message"))
            dialog.showMessage(QString(), QStringLiteral("Second notice"));
        else if (page == QLatin1String("page_request"))
            dialog.showRequest(QString(), QStringLiteral("Second notice"));
        else
            dialog.showConfirm(QString(), QStringLiteral("Second notice"));

        // Well past the close that OK asked for (a precise timer started
        // after it, so it cannot fire first).
        QTimer window;
        window.setTimerType(Qt::PreciseTimer);
        window.setSingleShot(true);
        QSignalSpy passed(&window, &QTimer::timeout);
        window.start(400);
        QVERIFY(passed.wait(10000));
        QVERIFY(dialog.isVisible());
        QCOMPARE(currentPage(dialog), page);
        QCOMPARE(::label(dialog, qPrintable(label))->text(), QStringLiteral("Second notice"));
        QCOMPARE(spies.counts(), (QList<int>{0, 0, 0}));
    }

    // Outside the card all is transparent but the ten shadow outlines, whose
    // strength falls outward; the card is white.
    void paintsACardWithAShadow()
    {
        DialogPublic dialog;
        dialog.showMessage(QString(), QStringLiteral("Receiver has disabled this feature!"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        testenv::keepScreenshot(shot, QStringLiteral("dialogpublic"));
        QCOMPARE(shot.size(), QSize(370, 220));
        for (const QPoint corner : {QPoint(0, 0), QPoint(369, 0), QPoint(0, 219), QPoint(369, 219)})
            QVERIFY(qAlpha(shot.pixel(corner)) <= 1);
        int previous = -1;
        for (int x = 0; x < 10; ++x) {
            const int alpha = qAlpha(shot.pixel(x, 60));
            // A 1-pixel outline on whole coordinates is antialiased over two
            // pixels, so neighbours may differ a little either way.
            QVERIFY2(alpha >= previous - 2 && alpha <= 16, qPrintable(QString::number(x)));
            previous = alpha;
        }
        QVERIFY(qAlpha(shot.pixel(9, 60)) >= 8);
        QCOMPARE(shot.pixel(20, 20), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(349, 199), qRgb(255, 255, 255));
    }
};

QTEST_MAIN(TestDialogPublic)
#include "tst_dialogpublic.moc"
