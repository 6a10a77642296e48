// Every screen-dependent size of the kit, measured on the screens a user may
// have: full HD, a small laptop, 2K, a portrait screen, and screens whose
// factors put lengths on exact halves (which round away from zero).
#include "fakescreens.h"

#include "widgetkit/messagebox.h"
#include "widgetkit/openwindow.h"
#include "widgetkit/vcombobox.h"
#include "widgetkit/vlabel.h"
#include "widgetkit/vpushbutton.h"
#include "widgetkit/vslider.h"
#include "widgetkit/vwidget.h"
#include "widgetkit/vwidgetbutton.h"

#include <QListView>
#include <QPointer>
#include <QtTest>

namespace {
// %1 is the radius and %2 the border width, which occurs in both blocks so that checking the tile
// changes the colour but not the width. The default-checked entry is no Qt property; the tile
// reads it as its starting state.
const char *const kTileSheet = "QWidget#widget_screen_mirror_body\n"
                               "{\n"
                               "\tbackground-color: #6D6D6D;\n"
                               "\tborder-radius: %1px;\n"
                               "\tborder:%2px solid transparent;\n"
                               "}\n"
                               "\n"
                               "QWidget#widget_screen_mirror_body:checked\n"
                               "{\n"
                               "\tdefault-checked:true;\n"
                               "\tborder:%2px solid #009EA1;\n"
                               "}";

// Paints the widget once off screen, which is when a VWidgetButton parses.
void paintOnce(QWidget &w)
{
    // The pixmap takes the widget's size, so the widget must have been resized to something that
    // is not empty before this call.
    QPixmap pixmap(w.size());
    w.render(&pixmap);
}

// Builds the sheet expected from VCombobox out of lengths that are already scaled. The arrow width
// is used twice, for the drop-down area and for the arrow image.
QString comboSheet(const QString &id, int border, int radius, int font, int padBottom, int padLeft, int arrowWidth,
                   int arrowHeight)
{
    // A box without an object name gets the bare class selector, since "QComboBox#" with nothing
    // behind it would not be a valid rule.
    const QString selector = id.isEmpty() ? QStringLiteral("QComboBox") : QStringLiteral("QComboBox#") + id;
    return QStringLiteral("%1{outline:none;border:%2px solid gray;border-radius:%3px;background:#E7E7E7;"
                          "color:black;font-size:%4px;font-weight:normal;font-family:\"微软雅黑\";"
                          "padding:0px 0px %5px %6px;}")
               .arg(selector)
               .arg(border)
               .arg(radius)
               .arg(font)
               .arg(padBottom)
               .arg(padLeft)
        + QStringLiteral("%1::drop-down{width:%2px;background:transparent;}").arg(selector).arg(arrowWidth)
        + QStringLiteral("%1::down-arrow{height:%2px;width:%3px;image:url(:/res/ic_v4_guide_hide_black_normal.png);}")
              .arg(selector)
              .arg(arrowHeight)
              .arg(arrowWidth);
}

// Builds the sheet expected on the list of a combo box. The selected and hover rules share one
// text, so an item looks the same in both states; the item padding is applied at top and bottom
// only.
QString viewSheet(const QString &viewId, int font, int borderLeft, int itemPad)
{
    const QString fontText =
        QStringLiteral("color:black;font-size:%1px;font-weight:normal;font-family:\"微软雅黑\";").arg(font);
    const QString selector = QStringLiteral("QListView#") + viewId;
    const QString padding = QStringLiteral("padding:%1px 0px %1px 0px;").arg(itemPad);
    const QString left = QStringLiteral("border-left:%1px solid transparent;outline:none;").arg(borderLeft);
    const QString highlighted = left + fontText + QStringLiteral("background:#CDE8FF;") + padding;
    return selector + "{" + fontText + "outline:none;}" + selector + "::item{" + left + padding + "}" + selector
        + "::item:selected{" + highlighted + "}" + selector + "::item:hover{" + highlighted + "}";
}
} // namespace

// Runs the same table of screens through one test per widget, then adds cases that need two
// screens or a change of screen. In each test the FakeScreens object comes before the widget,
// because sizes may be read as early as the constructor. The expected values are written out as
// numbers and not computed, so that a change in rounding shows.
class TestScreenScaling : public QObject {
    Q_OBJECT

    // One row per screen; each test reads the columns it needs.
    static void screens()
    {
        // Columns have to be declared before the first row, and each row must stream its values in
        // this same order and with these exact types. QFETCH then picks them by name.
        QTest::addColumn<QSize>("screen");
        // Tile with a 12 px radius and 3 px border (14 and 6 on the half rows).
        QTest::addColumn<int>("tileRadiusIn");
        QTest::addColumn<int>("tileBorderIn");
        QTest::addColumn<int>("tileRadius");
        QTest::addColumn<int>("tileBorder");
        // Combo box: border, radius, font, padding bottom/left, arrow w/h,
        // item border-left, item padding.
        QTest::addColumn<QVector<int>>("combo");
        // Slider: groove height, radius, handle width.
        QTest::addColumn<QVector<int>>("slider");
        QTest::addColumn<QSize>("messageBoxSize");
        QTest::addColumn<int>("openWindowSide");
        // Default push button style for an 18 px button: font, border, radius.
        QTest::addColumn<QVector<int>>("defaultButton");
        // A 24 px line height.
        QTest::addColumn<QString>("lineHeight");

        // With a factor of 1 this row shows the design sizes themselves, which the other rows can
        // be checked against.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 12 << 3 << 12 << 3
                                   << QVector<int>{1, 5, 18, 2, 8, 25, 25, 6, 2} << QVector<int>{6, 3, 13}
                                   << QSize(480, 156) << 72 << QVector<int>{18, 1, 5} << QStringLiteral("24");
        // Factor 0.7115: 12 gives 8.54 and rounds to 9. The dialogs stop at a lower limit instead:
        // 480 x 0.7115 = 341 is raised to 400, 156 to 130 and 72 to 60. The button border of 1 px
        // is cut to 0, and the line height is not rounded at all: 24 x 0.7115 = 17.075.
        QTest::newRow("1366x768") << QSize(1366, 768) << 12 << 3 << 9 << 2
                                  << QVector<int>{1, 4, 13, 1, 6, 18, 18, 4, 1} << QVector<int>{4, 2, 9}
                                  << QSize(400, 130) << 60 << QVector<int>{13, 0, 4} << QStringLiteral("17.075");
        // Factor 1.3333: 5 gives 6.67 and rounds to 7, while the button border is cut from 1.33 to
        // 1. The dialogs are above their limits here, so 480 x 1.3333 = 640 counts.
        QTest::newRow("2560x1440") << QSize(2560, 1440) << 12 << 3 << 16 << 4
                                   << QVector<int>{1, 7, 24, 3, 11, 33, 33, 8, 3} << QVector<int>{8, 4, 17}
                                   << QSize(640, 208) << 96 << QVector<int>{24, 1, 7} << QStringLiteral("32");
        // Style lengths equal those of the full HD row, so turning the screen does not shrink
        // them. The dialogs do go by the width: 480 x 1080 / 1920 = 270, which is below the limit
        // and becomes 400.
        QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << 12 << 3 << 12 << 3
                                            << QVector<int>{1, 5, 18, 2, 8, 25, 25, 6, 2} << QVector<int>{6, 3, 13}
                                            << QSize(400, 130) << 60 << QVector<int>{18, 1, 5} << QStringLiteral("24");
        // Factor 0.75: 14 x 0.75 = 10.5 -> 11, 6 x 0.75 = 4.5 -> 5, 18 x 0.75 = 13.5 -> 14.
        QTest::newRow("1440x900 halves") << QSize(1440, 900) << 14 << 6 << 11 << 5
                                         << QVector<int>{1, 4, 14, 2, 6, 19, 21, 5, 2} << QVector<int>{4, 2, 9}
                                         << QSize(400, 130) << 60 << QVector<int>{14, 0, 4} << QStringLiteral("18");
        // Factor 1.25: 10 x 1.25 = 12.5 -> 13, 2 x 1.25 = 2.5 -> 3, 18 x 1.25 = 22.5 -> 23.
        QTest::newRow("2400x1350 halves") << QSize(2400, 1350) << 10 << 2 << 13 << 3
                                          << QVector<int>{1, 6, 23, 3, 10, 31, 31, 8, 3} << QVector<int>{7, 3, 16}
                                          << QSize(600, 195) << 90 << QVector<int>{23, 1, 6} << QStringLiteral("30");
    }

private slots:
    // Qt Test finds the data function by the "_data" ending and then runs the test once for each
    // row, so the two names must stay in step.
    void checkableTile_data() { screens(); }
    void checkableTile()
    {
        QFETCH(QSize, screen);
        QFETCH(int, tileRadiusIn);
        QFETCH(int, tileBorderIn);
        QFETCH(int, tileRadius);
        QFETCH(int, tileBorder);
        FakeScreens fake(screen);

        VWidgetButton tile;
        tile.setObjectName(QStringLiteral("widget_screen_mirror_body"));
        // The first arg call fills the radius and the second fills both border widths, so their
        // order must match the placeholders.
        tile.setStyleSheet(QString::fromUtf8(kTileSheet).arg(tileRadiusIn).arg(tileBorderIn));
        tile.resize(100, 80);
        // Until this paint the tile has not read its sheet, so the checks below would see an
        // unparsed tile with its raw text.
        paintOnce(tile);

        QVERIFY(tile.isCheckable());
        QVERIFY(tile.isChecked());
        // The checked border replaces the transparent one and moves to the front, and the
        // default-checked entry is left out. The result is one block without a state selector.
        QCOMPARE(tile.styleSheet(), QStringLiteral("QWidget#widget_screen_mirror_body{border:%2px solid #009EA1;"
                                                   "background-color:#6D6D6D;border-radius:%1px;}")
                                        .arg(tileRadius)
                                        .arg(tileBorder));
        tile.setChecked(false);
        // Going back to unchecked gives the same radius and width as before, so switching states
        // does not scale the lengths a second time.
        QCOMPARE(tile.styleSheet(), QStringLiteral("QWidget#widget_screen_mirror_body{background-color:#6D6D6D;"
                                                   "border-radius:%1px;border:%2px solid transparent;}")
                                        .arg(tileRadius)
                                        .arg(tileBorder));
    }

    // Checks the box and its popup list together, since one applyStyle call writes both sheets. On
    // the 1440 x 900 screen the arrow is 19 wide but 21 high: 25 x 1440 / 1920 = 18.75 and 25 x
    // 900 / 1080 = 20.83, so its height follows the screen's height.
    void comboBox_data() { screens(); }
    void comboBox()
    {
        QFETCH(QSize, screen);
        QFETCH(QVector<int>, combo);
        FakeScreens fake(screen);

        VWidget owner;
        auto *box = new VCombobox(&owner);
        box->setObjectName(QStringLiteral("box"));
        box->applyStyle();
        const QString expectedBox = comboSheet(QStringLiteral("box"), combo[0], combo[1], combo[2], combo[3], combo[4],
                                               combo[5], combo[6]);
        const QString expectedView = viewSheet(QStringLiteral("boxListView"), combo[2], combo[7], combo[8]);
        QCOMPARE(box->styleSheet(), expectedBox);
        // The list gets its name from the box, and its sheet selects by that name. Renaming the
        // box after the style pass would leave the old name in both.
        QCOMPARE(box->view()->objectName(), QStringLiteral("boxListView"));
        QCOMPARE(box->view()->styleSheet(), expectedView);

        // A second pass gives the same style sheets.
        box->applyStyle();
        QCOMPARE(box->styleSheet(), expectedBox);
        QCOMPARE(box->view()->styleSheet(), expectedView);
    }

    // The slider cuts its lengths where the combo box rounds them. At a factor of 0.75 the groove
    // is 6 x 0.75 = 4.5, giving 4, and the handle 13 x 0.75 = 9.75, giving 9.
    void slider_data() { screens(); }
    void slider()
    {
        QFETCH(QSize, screen);
        QFETCH(QVector<int>, slider);
        FakeScreens fake(screen);
        // Three numbers serve several places: the groove height is also the handle's corner
        // radius, and the groove radius is also the handle's negative margin above and below.
        const QString a = QString::number(slider[0]), b = QString::number(slider[1]), c = QString::number(slider[2]);
        const QString expected =
            "QSlider::groove:horizontal,QSlider::add-page:horizontal{background:#808080;height:" + a
            + "px;border-radius:" + b + "px;}QSlider::sub-page:horizontal{height:" + a + "px;border-radius:" + b
            + "px;background:qlineargradient(spread:pad,x1:0,y1:0,x2:0,y2:1,stop:0 #dc4b29, stop:1 #dc4b29);}"
              "QSlider::handle:horizontal{width:"
            + c + "px;margin-top:-" + b + "px;margin-bottom:-" + b + "px;border-radius:" + a
            + "px;background:qradialgradient(spread:pad, cx:1, cy:1, radius:1, fx:1, fy:1,stop:0 #dc4b29, stop:1 "
              "#dc4b29);}";

        VSlider s;
        QCOMPARE(s.styleText(), expected);
        QVERIFY(s.styleSheet().isEmpty()); // built, not applied
        // Applying twice must give the same text as applying once, so the lengths have to start
        // from the design sizes each time.
        s.applyStyle();
        s.applyStyle();
        QCOMPARE(s.styleSheet(), expected);
        // The colour is passed without the leading "#", which the sheet adds. It is only stored
        // here, and the visible sheet changes with the next applyStyle.
        s.setAccentColor(QStringLiteral("00ff00"));
        QCOMPARE(s.styleSheet(), expected);
        s.applyStyle();
        QVERIFY(s.styleSheet().contains(QLatin1String("stop:0 #00ff00, stop:1 #00ff00")));
    }

    void dialogSizes_data() { screens(); }
    void dialogSizes()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, messageBoxSize);
        QFETCH(int, openWindowSide);
        FakeScreens fake(screen);

        // Through the QPointer, the delete below is harmless even if the box were already gone,
        // because the pointer would then be null.
        QPointer<messageBox> box = new messageBox;
        QCOMPARE(box->size(), messageBoxSize);
        // Equal minimum and maximum mean that the dialog cannot be resized by the user.
        QCOMPARE(box->minimumSize(), messageBoxSize);
        QCOMPARE(box->maximumSize(), messageBoxSize);
        delete box;

        OpenWindow open;
        QCOMPARE(open.size(), QSize(openWindowSide, openWindowSide));
        QCOMPARE(open.maximumSize(), QSize(openWindowSide, openWindowSide));
    }

    // The three lengths do not follow one rule. At 0.75 the font goes from 13.5 to 14 and the
    // radius from 3.75 to 4, both rounded, but the border of 0.75 is cut to 0 and disappears.
    void defaultButtonStyle_data() { screens(); }
    void defaultButtonStyle()
    {
        QFETCH(QSize, screen);
        QFETCH(QVector<int>, defaultButton);
        FakeScreens fake(screen);

        VPushButton button;
        button.setStyleSheet(QStringLiteral("font-size: 18px;"));
        // This reads the 18 px that the default style is scaled from, so it has to come before
        // buildDefaultStyle.
        button.prepareStyle();
        QCOMPARE(button.buildDefaultStyle(), 0);
        QCOMPARE(button.styleSheet(), QStringLiteral("color:black;font-size:%1px;font-weight:normal;"
                                                     "font-family:\"微软雅黑\";border:%2px solid #E1E1E1;"
                                                     "border-radius:%3px;background:#D6D7D7;")
                                          .arg(defaultButton[0])
                                          .arg(defaultButton[1])
                                          .arg(defaultButton[2]));
    }

    void labelLineHeight_data() { screens(); }
    void labelLineHeight()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, lineHeight);
        FakeScreens fake(screen);

        VLabel label;
        label.setText(QStringLiteral("Caption"));
        // The sheet must end without a semicolon after 24px, otherwise the value is not read and
        // the caption gets no markup.
        label.setStyleSheet(QStringLiteral("font-size: 14px;\nline-height: 24px"));
        label.parseStyle(0);
        QCOMPARE(label.text(), QStringLiteral("<html><head/><body><p style='line-height:%1px'>Caption</p></body></html>")
                                   .arg(lineHeight));
    }

    // A combo box inside a widget that recorded the second screen measures
    // that screen in its style pass; its own padding keeps the primary
    // screen's factor, taken when it was built.
    void comboBoxOnSecondScreen()
    {
        // Two screens side by side; the last argument is the screen number that a new VWidget will
        // record.
        FakeScreens fake({QRect(0, 0, 1920, 1080), QRect(1920, 0, 2560, 1440)}, 1);
        VWidget owner;
        QCOMPARE(owner.screenNumber, 1);
        auto *box = new VCombobox(&owner);
        box->setObjectName(QStringLiteral("box"));
        box->applyStyle();
        // Font, radius and arrow use the second screen's 1.3333 (18 gives 24, 5 gives 7, 25 gives
        // 33). The padding stays at 2 and 8, where the second screen would have given 3 and 11.
        QCOMPARE(box->styleSheet(), comboSheet(QStringLiteral("box"), 1, 7, 24, 2, 8, 33, 33));
        QCOMPARE(box->view()->styleSheet(), viewSheet(QStringLiteral("boxListView"), 24, 8, 3));
    }

    // Without an owning VWidget (or with a screen number that names no
    // screen) the primary screen counts.
    void comboBoxWithoutNameOrOwner()
    {
        FakeScreens fake({QRect(0, 0, 2560, 1440)}, -1);
        VWidget owner;
        QCOMPARE(owner.screenNumber, -1);
        auto *box = new VCombobox(&owner);
        box->applyStyle();
        // With no name the selector is the bare class, and the list is simply called "ListView".
        // The lengths are those of the 2560 px row, padding included, as only one screen is
        // involved.
        QCOMPARE(box->styleSheet(), comboSheet(QString(), 1, 7, 24, 3, 11, 33, 33));
        QCOMPARE(box->view()->objectName(), QStringLiteral("ListView"));
        QCOMPARE(box->view()->styleSheet(), viewSheet(QStringLiteral("ListView"), 24, 8, 3));

        // A plain QWidget has no screen number to ask for, so the box has to cope with a parent of
        // another class.
        QWidget plain;
        auto *other = new VCombobox(&plain);
        other->setObjectName(QStringLiteral("c"));
        other->applyStyle();
        QCOMPARE(other->styleSheet(), comboSheet(QStringLiteral("c"), 1, 7, 24, 3, 11, 33, 33));
    }

    // The factor is read when it is used: a widget built after the screen
    // changed follows the new screen.
    void factorFollowsScreenChange()
    {
        // Declared outside the inner block because the slider has to outlive the first fake
        // screen.
        VSlider *first;
        {
            FakeScreens fake(QSize(1920, 1080));
            first = new VSlider;
        }
        FakeScreens fake(QSize(2560, 1440));
        VSlider second;
        // The text was built in the constructor at factor 1, so the first slider still says 13 px
        // after the change. Only its next applyStyle rebuilds it: 13 x 1.3333 = 17.33, cut to 17.
        QVERIFY(first->styleText().contains(QLatin1String("width:13px")));
        QVERIFY(second.styleText().contains(QLatin1String("width:17px")));
        first->applyStyle();
        QVERIFY(first->styleSheet().contains(QLatin1String("width:17px")));
        // This slider has no parent to destroy it, so the test deletes it by hand.
        delete first;
    }
};

// Widgets and pixmaps need a running application object, which this macro creates before the first
// test.
QTEST_MAIN(TestScreenScaling)
#include "tst_screenscaling.moc"
