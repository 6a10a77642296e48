// The kit's small widgets: line edit, icon font, message box, floating
// button, loading spinner, slider clicks, combo box wheel and plain widget.
#include "fakescreens.h"

#include "core/datafolder.h"
#include "widgetkit/circleloadingprogressbar.h"
#include "widgetkit/iconhelper.h"
#include "widgetkit/lineedit.h"
#include "widgetkit/messagebox.h"
#include "widgetkit/openwindow.h"
#include "widgetkit/vcombobox.h"
#include "widgetkit/vslider.h"
#include "widgetkit/vwidget.h"

#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// QTest runs each private slot as a test of its own, with initTestCase() once before them and
// cleanupTestCase() once after. A slot ending in _data fills a table, and the test of the same
// name then runs once per row, reading its columns with QFETCH.
class TestSmallWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode makes QStandardPaths return separate test locations. This and the application
        // name are set before dataFolder() is first called, because the folder it names is deleted
        // with everything in it right after.
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
        // Clears what an interrupted earlier run may have left. The result is not checked here;
        // the mkpath() below must succeed.
        QDir(dataFolder()).removeRecursively();
        QVERIFY(QDir().mkpath(dataFolder()));
    }
    void cleanupTestCase() { QDir(dataFolder()).removeRecursively(); }

    void lineEditTakesOnlyTypedKeys()
    {
        LineEdit edit;
        QVERIFY(edit.isReadOnly());
        QCOMPARE(edit.alignment(), Qt::AlignCenter);
        QSignalSpy backspace(&edit, &LineEdit::keyBackSpace);

        // The edit reports itself read-only before and after typing, yet "ab1" gets in. A plain
        // QLineEdit ignores typed keys in that state, so LineEdit has to handle them itself.
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(backspace.count(), 1); // even when empty
        QTest::keyClicks(&edit, QStringLiteral("ab1"));
        QCOMPARE(edit.text(), QStringLiteral("ab1"));
        QVERIFY(edit.isReadOnly());
        // With text present, the key both signals and deletes: the count goes from 1 to 2 and
        // "ab1" becomes "ab".
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(backspace.count(), 2);
        QCOMPARE(edit.text(), QStringLiteral("ab"));

        // The context menu offers no paste (the edit is read-only there),
        // while its copy still works.
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        // createStandardContextMenu() hands the menu to the caller, so the scoped pointer deletes
        // it.
        QScopedPointer<QMenu> menu(edit.createStandardContextMenu());
        QStringList offered;
        // Action texts carry a mnemonic mark and a shortcut after a tab, so "&Select All\tCtrl+A"
        // is cut down to "Select All" before the comparison. Disabled actions are left out, as
        // they offer nothing.
        for (const QAction *action : menu->actions()) {
            if (action->isEnabled() && !action->isSeparator())
                offered << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
        // QLineEdit enables this action only when there is text that is not all selected; the "ab"
        // left from above provides it. It also shows that the list was really filled, without
        // which the next check would prove nothing.
        QVERIFY(offered.contains(QStringLiteral("Select All")));
        QVERIFY(!offered.contains(QStringLiteral("Paste")));
        QCOMPARE(edit.text(), QStringLiteral("ab"));
    }

    void iconFontFromTheResources()
    {
        IconHelper icons;
        QCOMPARE(icons.iconFont().family(), QStringLiteral("FontAwesome"));
        QLabel label;
        // A code point from the private use area, where ordinary text fonts have no agreed glyph.
        const QChar glyph(0xf015);
        icons.setIcon(&label, glyph, 14);
        QCOMPARE(label.text(), QString(glyph));
        QCOMPARE(label.font().family(), QStringLiteral("FontAwesome"));
        QCOMPARE(label.font().pointSize(), 14);
        QPushButton button;
        icons.setIcon(&button, glyph, 20);
        QCOMPARE(button.text(), QString(glyph));
        QCOMPARE(button.font().pointSize(), 20);
        // QFont::family() only gives back the family asked for, so the name checks above would
        // pass without a loaded font. This one looks for the glyph itself.
        QVERIFY(QFontMetrics(button.font()).inFont(glyph));
    }

    void messageBoxClosesByEitherButton_data()
    {
        // The column holds the object name of the button to click, which must match the name in
        // the form: findChild() returns null for an unknown one.
        QTest::addColumn<QString>("button");
        QTest::newRow("OK") << "btn_ok";
        QTest::newRow("close") << "btn_close";
    }
    void messageBoxClosesByEitherButton()
    {
        QFETCH(QString, button);
        FakeScreens fake(QSize(1920, 1080));
        // The box has no parent and nothing here deletes it: it must delete itself when closed.
        // The QPointer then turns null, which the last line waits for. A box on the stack would be
        // destroyed twice.
        QPointer<messageBox> box = new messageBox;
        QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(box->findChild<QPushButton *>(QStringLiteral("btn_ok"))->text(), QStringLiteral("str_ok"));
        box->setMessage(QStringLiteral("Hello"));
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("label_middle"))->text(), QStringLiteral("Hello"));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
        box->findChild<QPushButton *>(button)->click();
        // The deletion may come later from the event loop, so this keeps processing events until
        // the pointer is null, for at most 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), 20000);
    }

    void messageBoxAboutInfo()
    {
        {
            // The QSettings destructor writes pending changes, so the inner block gets the removal
            // into the ini file before setAboutInfo() needs the address.
            QSettings settings(settingsIniPath(), QSettings::IniFormat);
            settings.remove(QStringLiteral("about/website"));
        }
        messageBox box;
        box.setAboutInfo();
        QCOMPARE(box.findChild<QLabel *>(QStringLiteral("label_top"))->text(), QStringLiteral("str_version2.0.627"));
        auto *bottom = box.findChild<QLabel *>(QStringLiteral("label_bottom"));
        // One arg() call replaces both %1, so link target and visible text must be the same
        // default address.
        QCOMPARE(bottom->text(),
                 QStringLiteral("str_company_website<a href=\"%1\">%1</a>").arg(messageBox::defaultWebsite));
        QVERIFY(bottom->openExternalLinks());

        // Stores an address, refreshes the same box and returns the link label's new text. Reusing
        // one box also shows that a repeated setAboutInfo() replaces the text instead of adding to
        // it.
        auto showWith = [&](const QString &address) {
            {
                QSettings settings(settingsIniPath(), QSettings::IniFormat);
                settings.setValue(QStringLiteral("about/website"), address);
            }
            box.setAboutInfo();
            return bottom->text();
        };
        // Markup in the address stays text, and a quote cannot end the
        // attribute to add another.
        QCOMPARE(showWith(QStringLiteral("https://example.org/a?b=1&c=<2>")),
                 QStringLiteral("str_company_website<a href=\"https://example.org/a?b=1&amp;c=&lt;2&gt;\">"
                                "https://example.org/a?b=1&amp;c=&lt;2&gt;</a>"));
        QCOMPARE(showWith(QStringLiteral("http://example.org/\" onclick=\"x")),
                 QStringLiteral("str_company_website<a href=\"http://example.org/&quot; onclick=&quot;x\">"
                                "http://example.org/&quot; onclick=&quot;x</a>"));
        // Only a web address reaches the desktop; anything else shows the default.
        const QString fallback =
            QStringLiteral("str_company_website<a href=\"%1\">%1</a>").arg(messageBox::defaultWebsite);
        for (const char *other : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "/usr/bin/xterm",
                                  "https://", "not an address"})
            QCOMPARE(showWith(QString::fromLatin1(other)), fallback);
    }

    void openWindowHidesAndSignals()
    {
        FakeScreens fake(QSize(1920, 1080));
        QWidget creator;
        OpenWindow open(&creator);
        QCOMPARE(open.creatorWindow(), &creator);
        QVERIFY(open.windowFlags() & Qt::Tool);
        QVERIFY(open.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(open.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(open.testAttribute(Qt::WA_TranslucentBackground));
        QSignalSpy clicks(&open, &OpenWindow::SignalClick);
        open.show();
        QVERIFY(QTest::qWaitForWindowExposed(&open));
        auto *button = open.findChild<QPushButton *>(QStringLiteral("pushButton"));
        QVERIFY(button->text().isEmpty());
        // The click must signal once and hide the window but not delete it: it lives on the stack
        // and is still used on the next lines.
        button->click();
        QCOMPARE(clicks.count(), 1);
        QVERIFY(!open.isVisible());
    }

    void loadingSpinner()
    {
        CircleLoadingProgressBar spinner;
        QCOMPARE(spinner.text(), QStringLiteral("str_loading"));
        spinner.setText(QStringLiteral("Connecting"));
        QCOMPARE(spinner.text(), QStringLiteral("Connecting"));
    }

    void sliderClicksJump_data()
    {
        // The expected value is minimum + x * (maximum - minimum) / width, cut to a whole number.
        // For "offset range" that is 10 + 50 * 10 / 100 = 15.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("value");
        QTest::newRow("middle") << 200 << 0 << 100 << 50 << 25;
        QTest::newRow("left end") << 200 << 0 << 100 << 0 << 0;
        // 199 * 100 / 200 is 99.5 and is cut to 99, so a click on the last pixel stays one short
        // of the maximum.
        QTest::newRow("right end") << 200 << 0 << 100 << 199 << 99;
        QTest::newRow("offset range") << 100 << 10 << 20 << 50 << 15;
        // 50 * 2000000000 is 100000000000, far above the 2147483647 a 32-bit int can hold, though
        // the result after dividing by 100 fits again.
        QTest::newRow("range too large for int products") << 100 << 0 << 2000000000 << 50 << 1000000000;
    }
    void sliderClicksJump()
    {
        QFETCH(int, width);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, x);
        QFETCH(int, value);
        VSlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(minimum, maximum);
        slider.resize(width, 20);
        slider.setValue(minimum);
        // The spy is attached after the set-up, so it counts only what the press produces.
        QSignalSpy jumps(&slider, &VSlider::jumpClicked);
        QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
        QCOMPARE(jumps.count(), 1);
        QCOMPARE(jumps.at(0).at(0).toInt(), value);
        // The slider leaves moving to its owner.
        QCOMPARE(slider.value(), minimum);
    }

    void sliderIgnoresOtherButtons()
    {
        VSlider slider;
        slider.setOrientation(Qt::Horizontal);
        slider.setRange(0, 100);
        slider.resize(200, 20);
        QSignalSpy jumps(&slider, &VSlider::jumpClicked);
        // At x = 150 a left press would ask for 150 * 100 / 200 = 75, so an unwanted reaction
        // would show up.
        QTest::mousePress(&slider, Qt::RightButton, Qt::NoModifier, QPoint(150, 10));
        QTest::mousePress(&slider, Qt::MiddleButton, Qt::NoModifier, QPoint(150, 10));
        QCOMPARE(jumps.count(), 0);
        QCOMPARE(slider.value(), 0);
    }

    void comboBoxIgnoresTheWheel()
    {
        QWidget parent;
        auto *box = new VCombobox(&parent);
        box->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The middle one of three entries, so that a wheel step in either direction would change
        // the index.
        box->setCurrentIndex(1);
        for (int delta : {120, -120, -240}) {
            QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
            // An ignored wheel event goes on to the parent widget, which lets a scrolling area
            // around the box move.
            QVERIFY(!wheel.isAccepted());
        }
        QCOMPARE(box->currentIndex(), 1);
    }

    void plainWidgetRecordsItsStart()
    {
        FakeScreens fake({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)}, 1);
        VWidget w;
        QCOMPARE(w.screenNumber, 1);
        const QSize initial(w.initialWidth, w.initialHeight);
        QCOMPARE(initial, w.size());
        w.resize(initial + QSize(50, 50));
        // The recorded size is the one at construction and must not follow later resizes.
        QCOMPARE(QSize(w.initialWidth, w.initialHeight), initial);

        // Mouse moves stop at it.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        // QWidget's own mouse handlers ignore the event, which passes it to the parent. It stays
        // accepted only if VWidget handles it itself.
        QVERIFY(move.isAccepted());
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The .moc include below is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
