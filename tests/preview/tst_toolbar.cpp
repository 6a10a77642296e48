// The preview toolbar: which code each button gives, the two toggles and
// the states the window sets on them, and its size.

#include "preview/desktop_preview_toolbar.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Clicks the real buttons of a shown preview toolbar and compares the codes its onMenuClicked
// signal carries with a table. Each row gets a toolbar of its own, so a toggle starts from its
// initial state and nothing carries over from the row before. A signal spy collects codes over the
// whole row, so an extra or missing signal fails it as surely as a wrong code. A separate test
// fixes the toolbar's size and its number of buttons.
class TestToolbar : public QObject {
    Q_OBJECT

private slots:
    // Clicks in a row (a button's object name, or "state:<code>" for
    // setButtonState) and the codes they give.
    void clicks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("back") << QStringList{"btnBack"} << QList<int>{1};
        QTest::newRow("home") << QStringList{"btnHome"} << QList<int>{2};
        QTest::newRow("hide arrow") << QStringList{"btnClose"} << QList<int>{4};
        QTest::newRow("clear") << QStringList{"btnClear"} << QList<int>{32};
        QTest::newRow("draw twice: on, off") << QStringList{"btnDraw", "btnDraw"} << QList<int>{8, 16};
        QTest::newRow("sound twice: off, on") << QStringList{"btnAudio", "btnAudio"} << QList<int>{64, 128};
        QTest::newRow("shown as muted, a click turns the sound on")
            << QStringList{"state:128", "btnAudio"} << QList<int>{128};
        QTest::newRow("drawing set on, a click turns it off") << QStringList{"state:8", "btnDraw"} << QList<int>{16};
        // The draw state set last is 16 (off), so the closing click must give 8; had code 1 or 32
        // disturbed the toggle, it would differ.
        QTest::newRow("set states emit nothing; other codes do nothing")
            << QStringList{"state:8", "state:16", "state:64", "state:128", "state:1", "state:32", "btnDraw"}
            << QList<int>{8};
    }
    void clicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<int>, codes);
        desktop_preview_toolbar toolbar;
        toolbar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toolbar));
        QSignalSpy spy(&toolbar, &desktop_preview_toolbar::onMenuClicked);
        for (const QString &step : steps) {
            if (step.startsWith("state:")) {
                toolbar.setButtonState(step.mid(6).toInt());
                continue;
            }
            auto *button = toolbar.findChild<QPushButton *>(step);
            QVERIFY2(button, qPrintable(step));
            // A click must not take the keyboard focus away from the widget that has it.
            QVERIFY(button->focusPolicy() == Qt::NoFocus);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QList<int> got;
        for (const QList<QVariant> &args : spy)
            got << args.at(0).toInt();
        QCOMPARE(got, codes);
    }

    void size()
    {
        desktop_preview_toolbar toolbar;
        // The height asked for is 320, yet 365 must come out: the toolbar does not simply take the
        // height it is given.
        toolbar.resize(75, 320);
        QCOMPARE(toolbar.size(), QSize(75, 365));
        QCOMPARE(toolbar.findChildren<QPushButton *>().size(), 6);
    }
};

QTEST_MAIN(TestToolbar)
#include "tst_toolbar.moc"
