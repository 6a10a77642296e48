// The text caret of a focused field stops blinking once nobody has touched
// the program for a while (no more repaints, so no more wake-ups), and
// blinks again as soon as a key is pressed.
#include "app/caretrest.h"

#include <QLineEdit>
#include <QtTest>

namespace {

// Counts a widget's paint events.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class TestCaretRest : public QObject {
    Q_OBJECT
private slots:
    void caretRestsAndWakes()
    {
        CaretRest rest(1500);
        QLineEdit edit;
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(edit.hasFocus(), 20000);
        PaintCounter counter(edit);

        QTRY_VERIFY_WITH_TIMEOUT(rest.isResting(), 20000);
        // A measurement window: a resting caret repaints nothing.
        const int atRest = counter.paints;
        QTest::qWait(1500);
        QCOMPARE(counter.paints, atRest);

        // A key wakes it: it blinks (repaints with no further input) until
        // it rests again. A machine too busy to let it blink before the next
        // rest gets another key.
        bool blinked = false;
        for (int attempt = 0; attempt < 5 && !blinked; ++attempt) {
            QTest::keyClick(&edit, Qt::Key_A);
            QVERIFY(!rest.isResting());
            const int afterKey = counter.paints;
            QTRY_VERIFY_WITH_TIMEOUT(counter.paints >= afterKey + 2 || rest.isResting(), 20000);
            blinked = counter.paints >= afterKey + 2;
        }
        QVERIFY(blinked);
        QTRY_VERIFY_WITH_TIMEOUT(rest.isResting(), 20000);
    }
};

QTEST_MAIN(TestCaretRest)
#include "tst_caretrest.moc"
