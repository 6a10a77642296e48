// The IPv4 address editor: what typing does in its four octet fields.
#include "widgetkit/ipctrl.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

// Types keys into the address editor as a user would and checks the texts of its four fields and
// which of them has the focus. type() and press() send each key to the widget focused at that
// moment, so the keys wander through the fields as the editor moves the focus. This needs an
// active window with the focus in field 0, which init() waits for. texts() and focused() then read
// the outcome.
class TestIPCtrl : public QObject {
    Q_OBJECT

    IPCtrl *ctrl = nullptr;

    QLineEdit *field(int i) const { return ctrl->field(i); }
    // Gives -1 while no field has the focus, so init() can poll it until field 0 gets it.
    int focused() const
    {
        for (int i = 0; i < 4; ++i) {
            if (field(i)->hasFocus())
                return i;
        }
        return -1;
    }
    // Types into whichever field has the focus, letting the queued
    // follow-up of each key run before the next one, as it would.
    void type(const QString &keys)
    {
        for (const QChar c : keys) {
            // The focus is asked for again at each key, since the key before may have moved it.
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            QCoreApplication::processEvents();
        }
    }
    // For keys without a character, such as Backspace and the arrows.
    void press(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key);
        QCoreApplication::processEvents();
    }
    QStringList texts() const
    {
        return {field(0)->text(), field(1)->text(), field(2)->text(), field(3)->text()};
    }

private slots:
    void init()
    {
        ctrl = new IPCtrl;
        ctrl->show();
        QVERIFY(QTest::qWaitForWindowExposed(ctrl));
        // The test display has no window manager to activate windows.
        QApplication::setActiveWindow(ctrl);
        // Also puts the focus into the first field, which the next line waits for.
        ctrl->clearText();
        QTRY_COMPARE_WITH_TIMEOUT(focused(), 0, 20000);
    }
    void cleanup()
    {
        delete ctrl;
        ctrl = nullptr;
    }

    void form()
    {
        QCOMPARE(ctrl->objectName(), QStringLiteral("IPCtrl"));
        QCOMPARE(ctrl->frameShadow(), QFrame::Sunken);
        QCOMPARE(ctrl->findChildren<QLineEdit *>().size(), 4);
        // The object names count from 1, the index from 0.
        QCOMPARE(field(1)->objectName(), QStringLiteral("lineEdit_2"));
        QVERIFY(!field(0)->hasFrame());
        QCOMPARE(field(0)->alignment(), Qt::AlignCenter);
    }

    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("focus");
        QTest::newRow("full octet moves on") << "192" << QStringList{"192", "", "", ""} << 1;
        // 25 is accepted, but 256 would exceed 255, so the 6 is dropped and the focus stays.
        QTest::newRow("256 is refused at the third digit") << "256" << QStringList{"25", "", "", ""} << 0;
        QTest::newRow("a digit stays in its field") << "1" << QStringList{"1", "", "", ""} << 0;
        QTest::newRow("0 fills the field and moves on") << "0" << QStringList{"0", "", "", ""} << 1;
        // The 0 has moved the focus on, so the 5 lands in the second field.
        QTest::newRow("no second 0 after 0") << "05" << QStringList{"0", "5", "", ""} << 1;
        QTest::newRow("0 after a digit stays") << "10" << QStringList{"10", "", "", ""} << 0;
        QTest::newRow("dot in an empty field does nothing") << "." << QStringList{"", "", "", ""} << 0;
        QTest::newRow("dot after digits moves on") << "10." << QStringList{"10", "", "", ""} << 1;
        QTest::newRow("comma moves on too") << "7," << QStringList{"7", "", "", ""} << 1;
        // Each 0 moves on by itself; the dot typed after it meets an empty field and does nothing,
        // so no field is skipped.
        QTest::newRow("a whole address") << "10.0.0.1" << QStringList{"10", "0", "0", "1"} << 3;
        QTest::newRow("typed over a selected field") << "1.2.3.4" << QStringList{"1", "2", "3", "4"} << 3;
        // 255 fills the last field; neither that nor the dot moves the focus away.
        QTest::newRow("no field after the fourth") << "1.1.1.255." << QStringList{"1", "1", "1", "255"} << 3;
        QTest::newRow("letters refused") << "a1b" << QStringList{"1", "", "", ""} << 0;
    }
    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QStringList, texts);
        QFETCH(int, focus);
        type(keys);
        // The local variable hides the method of the same name, hence this->.
        QCOMPARE(this->texts(), texts);
        QCOMPARE(focused(), focus);
    }

    void backspaceAndArrows()
    {
        type(QStringLiteral("10."));
        QCOMPARE(focused(), 1);
        // Backspace in the empty second field returns to the end of the first.
        press(Qt::Key_Backspace);
        QCOMPARE(focused(), 0);
        // 2 is the length of "10", the end of the text.
        QCOMPARE(field(0)->cursorPosition(), 2);
        QCOMPARE(field(0)->text(), QStringLiteral("10"));
        // Right at the end of the text moves on; Left at position 0 moves back.
        press(Qt::Key_Right);
        QCOMPARE(focused(), 1);
        type(QStringLiteral("5"));
        press(Qt::Key_Left);
        // The first Left only moves the cursor from 1 to 0 inside the field; the second one leaves
        // it.
        QCOMPARE(focused(), 1);
        QCOMPARE(field(1)->cursorPosition(), 0);
        press(Qt::Key_Left);
        QCOMPARE(focused(), 0);
        // Backspace inside a field deletes as usual.
        press(Qt::Key_Backspace);
        // The 0 of "10" is gone, so Left had put the cursor at the end of the first field.
        QCOMPARE(field(0)->text(), QStringLiteral("1"));
        QCOMPARE(focused(), 0);
        // Left in the first field goes nowhere.
        press(Qt::Key_Home);
        press(Qt::Key_Left);
        QCOMPARE(focused(), 0);
    }

    void ipText()
    {
        field(0)->setText(QStringLiteral("10"));
        field(1)->setText(QStringLiteral("0"));
        field(3)->setText(QStringLiteral("1"));
        // With the third field still empty the result is the literal text "NULL", not an empty
        // string.
        QCOMPARE(ctrl->ipText(), QStringLiteral("NULL"));
        field(2)->setText(QStringLiteral("0"));
        QCOMPARE(ctrl->ipText(), QStringLiteral("10.0.0.1"));
        // Moves the focus away from field 0, so that its return through clearText() can be seen.
        field(1)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(focused(), 1, 20000);
        ctrl->clearText();
        // The extra parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(texts(), (QStringList{"", "", "", ""}));
        QCOMPARE(focused(), 0);
    }
};

QTEST_MAIN(TestIPCtrl)
#include "tst_ipctrl.moc"
