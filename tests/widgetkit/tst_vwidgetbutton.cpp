// The checkable button widget: parsing its form's style sheet, its states and
// the signals its events produce.
#include "fakescreens.h"

#include "widgetkit/vwidgetbutton.h"

#include <QTouchDevice>
#include <QtTest>

namespace {
// Selector, braces and each property stand on lines of their own, a layout the parser depends on.
// The default-checked line makes the tile start checked; it is a marker for the parser and appears
// in neither of the texts below.
const char *const kTileSheet = "QWidget#widget_screen_mirror_body\n"
                               "{\n"
                               "\tbackground-color: #6D6D6D;\n"
                               "\tborder-radius: 12px;\n"
                               "\tborder:3px solid transparent;\n"
                               "}\n"
                               "\n"
                               "QWidget#widget_screen_mirror_body:checked\n"
                               "{\n"
                               "\tdefault-checked:true;\n"
                               "\tborder:3px solid #009EA1;\n"
                               "}";
// The checked look: the properties of the ":checked" block come first, followed by those of the
// normal block that it does not set itself. The transparent border is therefore gone, while colour
// and radius stay. The selector is written without ":checked".
const QString kCheckedText = QStringLiteral(
    "QWidget#widget_screen_mirror_body{border:3px solid #009EA1;background-color:#6D6D6D;border-radius:12px;}");
const QString kNormalText = QStringLiteral(
    "QWidget#widget_screen_mirror_body{background-color:#6D6D6D;border-radius:12px;border:3px solid transparent;}");

// Records the button's signals in the order they come.
class SignalLog : public QObject {
public:
    // The log is the context object of each connection, so the connections end with it. It does
    // not own the button.
    explicit SignalLog(VWidgetButton *b)
    {
        connect(b, &VWidgetButton::clicked, this, [this] { log << "clicked"; });
        connect(b, &VWidgetButton::doubleClicked, this, [this] { log << "doubleClicked"; });
        connect(b, &VWidgetButton::checked, this,
                [this](bool on) { log << (on ? QStringLiteral("checked(true)") : QStringLiteral("checked(false)")); });
        connect(b, &VWidgetButton::signalMousePress, this, [this] { log << "press"; });
        connect(b, &VWidgetButton::signalMouseRelease, this, [this] { log << "release"; });
        connect(b, &VWidgetButton::signalMouseMove, this, [this] { log << "move"; });
        connect(b, &VWidgetButton::signalWheel, this, [this] { log << "wheel"; });
        connect(b, &VWidgetButton::signalDoubleClick, this, [this] { log << "doubleClick"; });
        connect(b, &VWidgetButton::signalTouchEvent, this, [this] { log << "touch"; });
        connect(b, &VWidgetButton::signalEnter, this, [this] { log << "enter"; });
        connect(b, &VWidgetButton::signalLeave, this, [this] { log << "leave"; });
        connect(b, &VWidgetButton::signalActive, this, [this] { log << "active"; });
        connect(b, &VWidgetButton::signalDeactive, this, [this] { log << "deactive"; });
    }
    // Empties the log as it returns it, so each comparison sees only the signals since the one
    // before.
    QStringList take()
    {
        const QStringList result = log;
        log.clear();
        return result;
    }

private:
    QStringList log;
};

// Runs the widget's paint code without showing it, which is enough to trigger the parse that
// happens on the first paint.
void paintOnce(QWidget &w)
{
    // At least one pixel each way, since nothing can be painted on an empty pixmap.
    QPixmap pixmap(w.size().expandedTo(QSize(1, 1)));
    w.render(&pixmap);
}
} // namespace

class TestVWidgetButton : public QObject {
    Q_OBJECT
private slots:
    // On screen: the first paint parses the form's text, the tile starts
    // checked, and a left click unchecks it.
    void shownTileTogglesOnLeftPress()
    {
        // On a 1920 x 1080 screen the form's lengths come out unscaled, which the two expected
        // texts rely on.
        FakeScreens fake(QSize(1920, 1080));
        VWidgetButton tile;
        tile.setObjectName(QStringLiteral("widget_screen_mirror_body"));
        tile.setStyleSheet(QString::fromUtf8(kTileSheet));
        tile.resize(200, 120);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        // The window can be exposed before the paint has been handled, so the text is waited for
        // instead of compared at once.
        QTRY_COMPARE_WITH_TIMEOUT(tile.styleSheet(), kCheckedText, 20000);
        QVERIFY(tile.isChecked());
        QVERIFY(tile.isCheckable());

        // Attached only now, so that signals from showing the window do not get into the log.
        SignalLog log(&tile);
        QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        // The toggle belongs to the press and is reported before it; the release changes nothing.
        QCOMPARE(log.take(), (QStringList{"checked(false)", "press", "release"}));
        QVERIFY(!tile.isChecked());
        QCOMPARE(tile.styleSheet(), kNormalText);

        QTest::mouseClick(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
        QCOMPARE(log.take(), (QStringList{"checked(true)", "press", "release"}));
        QCOMPARE(tile.styleSheet(), kCheckedText);

        // The parse happened once: a new form text is not read again.
        tile.setStyleSheet(QString::fromUtf8(kTileSheet));
        // repaint() paints at once. With update() the paint would wait for the event loop, and the
        // check below could pass without one.
        tile.repaint();
        QCOMPARE(tile.styleSheet(), QString::fromUtf8(kTileSheet));
    }

    void otherButtonsAndPlainWidgets()
    {
        FakeScreens fake(QSize(1920, 1080));
        VWidgetButton tile;
        tile.setObjectName(QStringLiteral("widget_screen_mirror_body"));
        tile.setStyleSheet(QString::fromUtf8(kTileSheet));
        paintOnce(tile);
        SignalLog log(&tile);
        QTest::mousePress(&tile, Qt::RightButton);
        QTest::mousePress(&tile, Qt::MiddleButton);
        // Other buttons report the press but neither toggle the tile nor emit clicked.
        QCOMPARE(log.take(), (QStringList{"press", "press"}));
        QVERIFY(tile.isChecked());

        // This sheet has no ":checked" block, so the widget is not checkable: a left press gives
        // clicked where the tile gives checked, and the state stays false.
        VWidgetButton plain;
        plain.setObjectName(QStringLiteral("plain"));
        plain.setStyleSheet(QStringLiteral("QWidget#plain\n{\n\tborder-radius: 6px;\n}"));
        paintOnce(plain);
        SignalLog plainLog(&plain);
        QTest::mousePress(&plain, Qt::LeftButton);
        QCOMPARE(plainLog.take(), (QStringList{"clicked", "press"}));
        QVERIFY(!plain.isChecked());
    }

    void doubleClickFlipsTwice()
    {
        FakeScreens fake(QSize(1920, 1080));
        VWidgetButton tile;
        tile.setObjectName(QStringLiteral("widget_screen_mirror_body"));
        tile.setStyleSheet(QString::fromUtf8(kTileSheet));
        paintOnce(tile);
        SignalLog log(&tile);
        // What a double click delivers: press, release, double-click, release.
        QTest::mousePress(&tile, Qt::LeftButton);
        QTest::mouseRelease(&tile, Qt::LeftButton);
        QTest::mouseDClick(&tile, Qt::LeftButton);
        QTest::mouseRelease(&tile, Qt::LeftButton);
        // The double-click event also does the work of a press: after its own two signals come
        // checked(true) and press. The state goes from true to false and back to true, so a double
        // click ends where it began.
        QCOMPARE(log.take(), (QStringList{"checked(false)", "press", "release", "doubleClicked", "doubleClick",
                                          "checked(true)", "press", "release"}));
        QVERIFY(tile.isChecked());
        QCOMPARE(tile.styleSheet(), kCheckedText);
    }

    void setCheckedEmitsNothing()
    {
        FakeScreens fake(QSize(1920, 1080));
        // Before the first paint: the parse runs first.
        VWidgetButton tile;
        tile.setObjectName(QStringLiteral("widget_screen_mirror_body"));
        tile.setStyleSheet(QString::fromUtf8(kTileSheet));
        SignalLog log(&tile);
        // setChecked() returns the new state. The sheet's default-checked line makes the tile
        // checked during the parse, so the parse has to come before the false is applied;
        // afterwards it would undo it.
        QCOMPARE(tile.setChecked(false), false);
        QCOMPARE(tile.styleSheet(), kNormalText);
        QCOMPARE(tile.setChecked(true), true);
        QCOMPARE(tile.styleSheet(), kCheckedText);
        // Neither the parse nor the two changes made from code may emit; checked() reports only
        // what the user does.
        QVERIFY(log.take().isEmpty());

        // Without a ":checked" block the checked rule is empty: only the
        // hover text is left.
        VWidgetButton plain;
        plain.setObjectName(QStringLiteral("plain"));
        plain.setStyleSheet(QStringLiteral("QWidget#plain\n{\n\tborder-radius: 6px;\n}\n"
                                           "QWidget#plain:hover\n{\n\tbackground-color: #EEEEEE;\n}"));
        // The state can be set even on a widget that is not checkable. The radius from the normal
        // block disappears, because normal properties are merged in only where a ":checked" block
        // exists.
        QCOMPARE(plain.setChecked(true), true);
        QCOMPARE(plain.styleSheet(), QStringLiteral("QWidget#plain:hover{background-color:#EEEEEE;}"));
        QCOMPARE(plain.setChecked(false), false);
        QCOMPARE(plain.styleSheet(),
                 QStringLiteral("QWidget#plain{border-radius:6px;}QWidget#plain:hover{background-color:#EEEEEE;}"));
        QVERIFY(!plain.isCheckable());
    }

    void checkableFlags()
    {
        VWidgetButton w;
        QCOMPARE(w.setCheckable(true, true), true);
        QVERIFY(w.isChecked());
        // toggleCheckable() returns the checked state after the change: true becomes false, then
        // true again.
        QCOMPARE(w.toggleCheckable(), false);
        QVERIFY(!w.isChecked());
        QCOMPARE(w.toggleCheckable(), true);
    }

    void parseCases_data()
    {
        // Each row gives an object name, a screen size and a form text, then the style sheet
        // expected after the first paint and whether the widget has become checkable.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("checkable");
        const QSize hd(1920, 1080);
        // The hover block is written after the normal one with its ":hover" kept. Line breaks,
        // tabs and the space after the colon are dropped.
        QTest::newRow("normal and hover")
            << "tile" << hd << "QWidget#tile\n{\n\tborder-radius: 6px;\n}\nQWidget#tile:hover\n{\n\tcolor: red;\n}"
            << "QWidget#tile{border-radius:6px;}QWidget#tile:hover{color:red;}" << false;
        QTest::newRow("disabled block is never shown")
            << "tile" << hd << "QWidget#tile\n{\n\tborder-radius: 6px;\n}\nQWidget#tile:disabled\n{\n\tcolor: gray;\n}"
            << "QWidget#tile{border-radius:6px;}" << false;
        // 1366 / 1920 is about 0.711, so 4, 10 and 12 become 2.85, 7.11 and 8.54, rounded to 3, 7
        // and 9.
        QTest::newRow("every length of a line follows the screen")
            << "tile" << QSize(1366, 768) << "QWidget#tile\n{\n\tpadding: 4px 10px;\n\tborder-radius: 12px;\n}"
            << "QWidget#tile{padding:3px 7px;border-radius:9px;}" << false;
        // Scaling by the width, 1080 / 1920, would turn 12px into 7px; a screen higher than it is
        // wide leaves lengths alone.
        QTest::newRow("portrait screen keeps the sizes")
            << "tile" << QSize(1080, 1920) << "QWidget#tile\n{\n\tborder-radius: 12px;\n}" << "QWidget#tile{border-radius:12px;}"
            << false;
        QTest::newRow("percent value kept") << "tile" << hd << "QWidget#tile\n{\n\twidth: 50%;\n}"
                                            << "QWidget#tile{width:50%;}" << false;
        // An url contains colons of its own, so such a line is not split into name and value. It
        // is copied as it stands, which is why its leading tab and the space after the colon
        // remain.
        QTest::newRow("background with an url kept whole")
            << "tile" << hd << "QWidget#tile\n{\n\tbackground: url(:/res/a.png) no-repeat;\n}"
            << "QWidget#tile{\tbackground: url(:/res/a.png) no-repeat;}" << false;
        QTest::newRow("other url value kept whole")
            << "tile" << hd << "QWidget#tile\n{\n\tborder-image: url(:/res/a.png);\n}"
            << "QWidget#tile{\tborder-image: url(:/res/a.png);}" << false;
        QTest::newRow("line without a colon skipped")
            << "tile" << hd << "QWidget#tile\n{\n\tfoo;\n\tcolor: red;\n}" << "QWidget#tile{color:red;}" << false;
        // The second block takes the place of the first; the two colours are not written one after
        // the other.
        QTest::newRow("later block of the same kind wins")
            << "tile" << hd << "QWidget#tile\n{\n\tcolor: red;\n}\nQWidget#tile\n{\n\tcolor: blue;\n}"
            << "QWidget#tile{color:blue;}" << false;
        // The empty text still replaces the form's sheet, so the widget ends up without any style.
        QTest::newRow("block without closing brace is empty")
            << "tile" << hd << "QWidget#tile\n{\n\tcolor: red;" << "" << false;
        QTest::newRow("selector on the brace line is not recognised")
            << "tile" << hd << "QWidget#tile {\n\tcolor: red;\n}" << "" << false;
        // The object name "logo" also occurs in "logo.png", so the image line counts as the start
        // of another normal block. That block is empty and, being the later one, replaces the
        // first, which leaves no normal text. The ":checked" selector has still made the widget
        // checkable.
        QTest::newRow("property line naming the widget is a selector")
            << "logo" << hd
            << "QWidget#logo\n{\n\tborder-radius: 4px;\n}\nQWidget#logo:checked\n{\n\tborder:2px solid red;\n"
               "\timage: url(:/res/logo.png);\n}"
            << "" << true;
        // The block alone makes the widget checkable; it starts unchecked and shows the normal
        // look.
        QTest::newRow("checked block without the default marker")
            << "tile" << hd << "QWidget#tile\n{\n\tcolor: red;\n}\nQWidget#tile:checked\n{\n\tcolor: blue;\n}"
            << "QWidget#tile{color:red;}" << true;
        // Blocks are found by object name, so without one the sheet stays exactly as it was set,
        // line breaks included.
        QTest::newRow("widget without a name keeps its sheet")
            << "" << hd << "QWidget\n{\n\tcolor: red;\n}" << "QWidget\n{\n\tcolor: red;\n}" << false;
    }
    void parseCases()
    {
        QFETCH(QString, name);
        QFETCH(QSize, screen);
        QFETCH(QString, sheet);
        QFETCH(QString, shown);
        QFETCH(bool, checkable);
        FakeScreens fake(screen);
        VWidgetButton w;
        w.setObjectName(name);
        w.setStyleSheet(sheet);
        paintOnce(w);
        QCOMPARE(w.styleSheet(), shown);
        QCOMPARE(w.isCheckable(), checkable);
        // No row contains the default-checked marker, so each widget must start unchecked, the
        // checkable ones too.
        QVERIFY(!w.isChecked());
    }

    void checkedLookAfterAPropertyLineNamedTheWidget()
    {
        FakeScreens fake(QSize(1920, 1080));
        VWidgetButton w;
        w.setObjectName(QStringLiteral("logo"));
        w.setStyleSheet(QStringLiteral("QWidget#logo\n{\n\tborder-radius: 4px;\n}\nQWidget#logo:checked\n{\n"
                                       "\tborder:2px solid red;\n\timage: url(:/res/logo.png);\n}"));
        // Nothing has been painted, so this call also runs the parse.
        w.setChecked(true);
        // The checked block keeps both of its lines, the image line with its tab. The 4px radius
        // is missing because the normal block it stood in was replaced by an empty one.
        QCOMPARE(w.styleSheet(), QStringLiteral("QWidget#logo{border:2px solid red;\timage: url(:/res/logo.png);}"));
    }

    void otherEventsBecomeSignals()
    {
        VWidgetButton w;
        w.resize(50, 50);
        SignalLog log(&w);

        // sendEvent() delivers at once and does not take ownership, so events on the stack will do
        // and the log keeps their order.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&w, &activate);
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(&w, &deactivate);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&w, &enter);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&w, &leave);

        // The left button is held during the move: Qt does not deliver a move without a button to
        // a widget that has mouse tracking off.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &move);
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&w, &wheel);

        // Touch cannot be produced on the test display: synthetic events, to a
        // widget that takes touch. The begin is not accepted, so Qt delivers
        // no update or end after it.
        w.setAttribute(Qt::WA_AcceptTouchEvents);
        // The touch events only point to the device, so it has to outlive the loop that sends
        // them.
        QTouchDevice device;
        device.setType(QTouchDevice::TouchScreen);
        QList<QTouchEvent::TouchPoint> points{QTouchEvent::TouchPoint(0)};
        for (QEvent::Type type : {QEvent::TouchBegin, QEvent::TouchUpdate, QEvent::TouchEnd}) {
            QTouchEvent touch(type, &device, Qt::NoModifier, Qt::TouchPointPressed, points);
            QApplication::sendEvent(&w, &touch);
        }
        // Three touch events were sent, but only the begin reached the widget, so "touch" appears
        // once.
        QCOMPARE(log.take(), (QStringList{"active", "deactive", "enter", "leave", "move", "wheel", "touch"}));
    }
};

QTEST_MAIN(TestVWidgetButton)
#include "tst_vwidgetbutton.moc"
