// The two waiting dialogs and their spinner: the reconnect dialog's attempt
// count, its end after the tenth attempt and its Cancel; the loading
// dialog's two pages and its Cancel; the spinners' shared angle.
#include "dialogs/dialogloading.h"
#include "dialogs/dialogreconnect.h"
#include "dialogs/rotate_widget.h"
#include "tests/support/catalogue.h"
#include "tests/support/eventwait.h"
#include "tests/support/looks.h"
#include "tests/support/screenshot.h"
#include "tests/widgetkit/fakescreens.h"
#include "widgetkit/fontsubstitutes.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

QString labelText(QWidget &dialog, const char *name)
{
    return dialog.findChild<QLabel *>(QLatin1String(name))->text();
}

QPushButton *button(QWidget &dialog, const char *name)
{
    return dialog.findChild<QPushButton *>(QLatin1String(name));
}

// The lines a word-wrapped label shows its text in.
QStringList shownLines(const QLabel &label)
{
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        lines << label.text().mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Counts the times a widget is shown.
class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget &widget) { widget.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

} // namespace

class TestWaitingDialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        QVERIFY(testenv::installEnglishCatalogue(m_english));
    }

    // Each dialog keeps its own frame values: 350/0.182 and 300/0.156.
    void framesFollowTheScreen_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("pixels");
        QTest::newRow("reconnect, 1920") << true << QSize(1920, 1080) << QSize(370, 220) << 16;
        QTest::newRow("reconnect, 2560") << true << QSize(2560, 1440) << QSize(485, 285) << 21;
        QTest::newRow("loading, 1920") << false << QSize(1920, 1080) << QSize(320, 220) << 16;
        // a = trunc(2560 x 0.156) = 399: 419 x (399 x 200 / 300 + 20); 16 x 399 / 300 = 21.28.
        QTest::newRow("loading, 2560") << false << QSize(2560, 1440) << QSize(419, 286) << 21;
    }
    void framesFollowTheScreen()
    {
        QFETCH(bool, reconnect);
        QFETCH(QSize, screen);
        QFETCH(QSize, size);
        QFETCH(int, pixels);
        FakeScreens screens(screen);
        std::unique_ptr<QDialog> dialog;
        QStringList scaled{"btn_cancel_request"};
        if (reconnect) {
            dialog = std::make_unique<DialogReconnect>();
            scaled << "label_request_msg";
        } else {
            dialog = std::make_unique<DialogLoading>();
            scaled << "label_loading" << "label_loading_2";
        }
        QCOMPARE(dialog->size(), size);
        QCOMPARE(dialog->isModal(), !reconnect);
        QVERIFY(dialog->windowFlags() & Qt::Tool);
        for (const QString &name : scaled)
            QCOMPARE(dialog->findChild<QWidget *>(name)->font().pixelSize(), pixels);
    }

    // Ten attempts show their numbers in one showing of the dialog; the
    // eleventh closes it silently and ends the reconnecting; the twelfth
    // starts again at 1.
    void attemptsAreCountedToTen()
    {
        DialogReconnect dialog;
        ShowCounter counter(dialog);
        QSignalSpy cancelled(&dialog, &DialogReconnect::reconnectCancelSignal);
        dialog.setReconnecting(true);
        QVERIFY(dialog.isReconnecting());
        QVERIFY(!dialog.isVisible());
        for (int attempt = 1; attempt <= 10; ++attempt) {
            dialog.nextAttempt();
            QVERIFY(dialog.isVisible());
            QCOMPARE(labelText(dialog, "label_request_msg"),
                     QStringLiteral("Network error! Reconnecting: %1 (Total : 10)").arg(attempt));
        }
        QCOMPARE(counter.shows, 1);
        QVERIFY(dialog.isModal());
        testenv::keepScreenshot(dialog.grab().toImage(), QStringLiteral("dialogreconnect"));

        dialog.nextAttempt();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.isReconnecting());
        QCOMPARE(dialog.attempts(), 0);
        QCOMPARE(cancelled.count(), 0);

        dialog.nextAttempt();
        QVERIFY(dialog.isVisible());
        QCOMPARE(labelText(dialog, "label_request_msg"), QStringLiteral("Network error! Reconnecting: 1 (Total : 10)"));
        // Counting without the flag leaves it off.
        QVERIFY(!dialog.isReconnecting());
    }

    // Cancel tells the owner once and resets; the owner's own stop and Esc
    // tell nothing.
    void cancelAndStop()
    {
        DialogReconnect dialog;
        QSignalSpy cancelled(&dialog, &DialogReconnect::reconnectCancelSignal);
        dialog.setReconnecting(true);
        dialog.nextAttempt();
        dialog.nextAttempt();
        QTest::mouseClick(button(dialog, "btn_cancel_request"), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.isReconnecting());
        QCOMPARE(dialog.attempts(), 0);

        dialog.setReconnecting(true);
        dialog.nextAttempt();
        dialog.stopReconnect();
        QVERIFY(!dialog.isVisible());
        QVERIFY(!dialog.isReconnecting());
        QCOMPARE(dialog.attempts(), 0);
        QCOMPARE(cancelled.count(), 1);
    }

    void loadingPages()
    {
        DialogLoading dialog;
        QSignalSpy cancelled(&dialog, &DialogLoading::cancelConnectSignal);
        auto *pages = dialog.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        dialog.showLoading(true);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.isModal());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("page_cancel"));
        QCOMPARE(labelText(dialog, "label_loading"), QStringLiteral("Connecting..."));
        QVERIFY(button(dialog, "btn_cancel_request")->isVisible());
        testenv::keepScreenshot(dialog.grab().toImage(), QStringLiteral("dialogloading-connecting"));

        // While shown only the page changes.
        dialog.showLoading(false);
        QVERIFY(dialog.isVisible());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("page_loading"));
        QCOMPARE(labelText(dialog, "label_loading_2"), QStringLiteral("Checking for update..."));
        QVERIFY(!button(dialog, "btn_cancel_request")->isVisible());
        testenv::keepScreenshot(dialog.grab().toImage(), QStringLiteral("dialogloading-update"));

        // Esc closes without a word; Cancel closes and tells the owner.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(cancelled.count(), 0);
        dialog.showLoading(true);
        QTest::mouseClick(button(dialog, "btn_cancel_request"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(cancelled.count(), 1);
    }

    // A spinner ticks only while it shows: not in the hidden dialog, not on
    // the page that is not current, and no more once the dialog closes.
    void spinnersTickOnlyWhileShown()
    {
        DialogLoading dialog;
        // Rotate_Widget has no meta-object of its own.
        QList<Rotate_Widget *> spinners;
        for (QWidget *w : dialog.findChildren<QWidget *>()) {
            if (auto *spinner = dynamic_cast<Rotate_Widget *>(w))
                spinners << spinner;
        }
        const auto ticking = [&spinners]() {
            QStringList pages;
            for (Rotate_Widget *spinner : qAsConst(spinners)) {
                for (QTimer *timer : spinner->findChildren<QTimer *>()) {
                    if (timer->isActive())
                        pages << spinner->parentWidget()->parentWidget()->objectName();
                }
            }
            return pages;
        };
        QCOMPARE(spinners.size(), 2);
        QCOMPARE(ticking(), QStringList());
        dialog.showLoading(true);
        QCOMPARE(ticking(), QStringList{"page_cancel"});
        dialog.showLoading(false);
        QCOMPARE(ticking(), QStringList{"page_loading"});
        dialog.reject();
        QCOMPARE(ticking(), QStringList());
    }

    // The reconnect dialog in each language and screen size: its two lines
    // break between words so that the second holds more than a lone number.
    void reconnectLooks_data() { testenv::addLookRows(); }
    void reconnectLooks()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        DialogReconnect dialog;
        dialog.setReconnecting(true);
        for (int attempt = 1; attempt <= 10; ++attempt)
            dialog.nextAttempt();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        look.keep(dialog, QStringLiteral("dialogreconnect"));
        VERIFY_TEXTS_FIT(dialog);
        const QStringList lines = shownLines(*dialog.findChild<QLabel *>(QStringLiteral("label_request_msg")));
        QVERIFY2(lines.last().contains(QLatin1Char(' ')), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Every repaint of any spinner turns the one shared angle by 10 degrees;
    // it wraps to 0 after the paint that reached 360; a shown spinner keeps
    // turning by itself.
    void spinnersShareOneAngle()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto *first = new Rotate_Widget(&parent);
        auto *second = new Rotate_Widget(&parent);
        first->setGeometry(0, 0, 50, 50);
        second->setGeometry(100, 0, 50, 50);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        // Turning by itself.
        const int seen = Rotate_Widget::angle();
        // (judged once: the angle goes on turning and comes round again)
        QVERIFY(testenv::processEventsUntil([&] { return Rotate_Widget::angle() != seen; }, 20000));

        // Paint by hand until the angle sits just before the wrap.
        for (int paints = 0; Rotate_Widget::angle() != 340 && paints < 36; ++paints)
            first->repaint();
        QCOMPARE(Rotate_Widget::angle(), 340);
        first->repaint();
        QCOMPARE(Rotate_Widget::angle(), 350);
        second->repaint();
        QCOMPARE(Rotate_Widget::angle(), 0);
        second->repaint();
        first->repaint();
        QCOMPARE(Rotate_Widget::angle(), 20);
    }

private:
    QTranslator m_english;
};

QTEST_MAIN(TestWaitingDialogs)
#include "tst_waitingdialogs.moc"
