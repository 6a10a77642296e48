// The rescalable kit widgets and the scaler that rescales them under a window.
#include "fakescreens.h"

#include "widgetkit/resolutionscaler.h"
#include "widgetkit/vcombobox.h"
#include "widgetkit/veditline.h"
#include "widgetkit/veditplaintext.h"
#include "widgetkit/vlabel.h"
#include "widgetkit/vpushbutton.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <thread>

namespace {
// The picker's start button: one font size and three radius lines.
const char *const kStartButton = "QPushButton#pushButton_start_mirror\n"
                                 "{\n"
                                 "\tborder-image: url(:/res/ui/connected_share_button_btn_normal.png);\n"
                                 "\tfont-size: 18px;\n"
                                 "\tfont-family: Microsoft YaHei;\n"
                                 "\tcolor: white;\n"
                                 "\tborder-radius: 8px;\n"
                                 "}\n"
                                 "QPushButton#pushButton_start_mirror:hover\n"
                                 "{\n"
                                 "\tborder-image: url(:/res/ui/connected_share_button_btn_pressed.png);\n"
                                 "\tborder-radius: 8px;\n"
                                 "}\n"
                                 "QPushButton#pushButton_start_mirror:disabled\n"
                                 "{\n"
                                 "\tborder-radius: 8px;\n"
                                 "}";
// There is no font-size here, so this sheet exercises the path where a widget has nothing to fill
// in and must leave the text exactly as written.
const char *const kCloseButton = "QPushButton#pushButton_close{border-image: url(:/res/close.png);}\n"
                                 "QPushButton#pushButton_close:hover{border-image: url(:/res/close_hover.png);}";
// One declaration per line with a blank after "font-size:", which is the form VLabel reads its
// size from. The last line has no line break at its end, and that matters when labelColor compares
// the rebuilt text.
const char *const kTitle = "font-size: 17px;\nfont-family: Microsoft YaHei;\nfont-weight: 400;\ncolor:black;";
const char *const kIcon = "border-image: url(:/res/切图/镜像icon.png);";

// Builds the text a prepared VPushButton is expected to show. The radius is passed as a string
// because it can be a fraction, as in 8 x 12 / 18 = 5.33333, and the comparison is on exact
// characters.
QString startButtonAt(int px, const QString &radius)
{
    // QString::replace changes every match, so one call covers the three radius lines. The
    // replacement drops the blank after "border-radius:" because the widget writes it that way,
    // while the font-size line keeps its blank.
    return QString::fromUtf8(kStartButton)
        .replace(QStringLiteral("font-size: 18px"), QStringLiteral("font-size: %1px").arg(px))
        .replace(QStringLiteral("border-radius: 8px"), QStringLiteral("border-radius:%1px").arg(radius));
}
} // namespace

// Checks exact style sheet texts and return codes of the kit widgets, first one by one and then
// through ResolutionScaler on small widget trees. The usual order is to set a sheet, let the
// widget read it once with prepareStyle or parseStyle, then apply sizes that are worked out from
// that first reading. Tests that pass a size or factor directly need no particular screen; those
// whose result depends on the screen width create a FakeScreens before the widgets.
class TestRescalable : public QObject {
    Q_OBJECT
private slots:
    // Follows one button through its whole life: unprepared, prepared, filled with two sizes,
    // prepared again, then given free text. In applyFontSize a 0 means the sheet was filled and a
    // 1 means it was left alone.
    void pushButtonFillsSizeAndRadius()
    {
        VPushButton button;
        button.setStyleSheet(QString::fromUtf8(kStartButton));
        QCOMPARE(button.applyFontSize(12), 1); // nothing prepared yet
        QCOMPARE(button.styleSheet(), QString::fromUtf8(kStartButton));

        QCOMPARE(button.prepareStyle(), 0);
        QCOMPARE(button.baseFontSize(), 18);
        QCOMPARE(button.applyFontSize(12), 0);
        // The radius keeps its proportion to the font: 8 x 12 / 18 = 5.33333, with no rounding to
        // whole pixels. For 27 px below it is 8 x 27 / 18 = 12.
        QCOMPARE(button.styleSheet(), startButtonAt(12, QStringLiteral("5.33333")));
        QCOMPARE(button.applyFontSize(27), 0);
        QCOMPARE(button.styleSheet(), startButtonAt(27, QStringLiteral("12")));

        // A second prepare changes nothing and keeps the first template.
        button.setStyleSheet(QStringLiteral("font-size: 40px;"));
        QCOMPARE(button.prepareStyle(), -1);
        QCOMPARE(button.baseFontSize(), 18);
        // The 40 px sheet set just above is overwritten here, because applying a size writes the
        // stored template and not the text now on the widget. Code that sets a new sheet after
        // preparing loses it at the next rescale.
        QCOMPARE(button.applyFontSize(18), 0);
        QCOMPARE(button.styleSheet(), startButtonAt(18, QStringLiteral("8")));

        // Stored text does not change what is shown; applied text does.
        QCOMPARE(button.setStyleText(QStringLiteral("color: red;")), 0);
        QCOMPARE(button.styleSheet(), startButtonAt(18, QStringLiteral("8")));
        // applyStyleText replaces the shown sheet outright, so the font size and all three radius
        // lines are gone from view.
        QCOMPARE(button.applyStyleText(QStringLiteral("color: red;")), 0);
        QCOMPARE(button.styleSheet(), QStringLiteral("color: red;"));
    }

    // Separates two results that are easy to mix up: prepareStyle returns 0 in both cases, so
    // success there does not mean that a base size was found. Callers have to look at baseFontSize
    // or at the result of applyFontSize.
    void pushButtonWithoutReadableSize()
    {
        VPushButton close;
        close.setStyleSheet(QString::fromUtf8(kCloseButton));
        QCOMPARE(close.prepareStyle(), 0);
        QCOMPARE(close.baseFontSize(), 0);
        // With no font-size in the text there is no place to put 12, so the call reports 1 and the
        // image rules survive unchanged.
        QCOMPARE(close.applyFontSize(12), 1);
        QCOMPARE(close.styleSheet(), QString::fromUtf8(kCloseButton));

        // No blank after the colon: still a template, but the base size reads
        // as 0. The radius then has no proportion and stays as written, and a
        // size of 0 is never applied.
        VPushButton tight;
        tight.setStyleSheet(QStringLiteral("font-size:18px;\nborder-radius: 6px;"));
        QCOMPARE(tight.prepareStyle(), 0);
        QCOMPARE(tight.baseFontSize(), 0);
        QCOMPARE(tight.applyFontSize(0), 1);
        QCOMPARE(tight.styleSheet(), QStringLiteral("font-size:18px;\nborder-radius: 6px;"));
        // The size is filled in even though the base is 0, and it is written with a blank that the
        // source lacked. The radius stays 6 px instead of being scaled, since a proportion to a
        // base of 0 would be a division by zero.
        QCOMPARE(tight.applyFontSize(10), 0);
        QCOMPARE(tight.styleSheet(), QStringLiteral("font-size: 10px;\nborder-radius:6px;"));
    }

    // VLabel uses other codes than the buttons: setFontSize gives -1 when it has no template to
    // fill. The test also pins a side effect, the margin, which changes only when a size is really
    // applied.
    void labelSetsTheExactSizeLine()
    {
        VLabel title;
        title.setStyleSheet(QString::fromUtf8(kTitle));
        // A margin other than 0 makes the reset visible. It must still be 5 after the failed call
        // and 0 after the first successful one.
        title.setMargin(5);
        QCOMPARE(title.setFontSize(12), -1); // before the parse
        QCOMPARE(title.styleSheet(), QString::fromUtf8(kTitle));
        QCOMPARE(title.margin(), 5);

        title.parseStyle(0);
        // The label reports its base size as a float, so the literal needs the f suffix for
        // QCOMPARE to accept both sides as one type.
        QCOMPARE(title.fontSize(), 17.0f);
        QCOMPARE(title.setFontSize(12), 0);
        QCOMPARE(title.styleSheet(),
                 QStringLiteral("font-size: 12px;\nfont-family: Microsoft YaHei;\nfont-weight: 400;\ncolor:black;"));
        QCOMPARE(title.margin(), 0);
        // The placeholder is kept, so another size works again.
        QCOMPARE(title.setFontSize(20), 0);
        QVERIFY(title.styleSheet().startsWith(QLatin1String("font-size: 20px;\n")));

        // A second parse reads nothing again.
        title.setStyleSheet(QStringLiteral("font-size: 30px;"));
        title.parseStyle(0);
        QCOMPARE(title.fontSize(), 17.0f);
    }

    // Three kinds of label whose sheet must come out untouched, each with its own return code. A 0
    // from setFontSize is therefore no proof that the text changed.
    void labelsThatKeepTheirLook()
    {
        VLabel icon;
        icon.setStyleSheet(QString::fromUtf8(kIcon));
        icon.parseStyle(0);
        // A sheet without a font-size gives -1 even after the parse, the same code as calling
        // before the parse.
        QCOMPARE(icon.setFontSize(12), -1);
        QCOMPARE(icon.styleSheet(), QString::fromUtf8(kIcon));

        // A thumbnail label has no style sheet; a rescale leaves it empty.
        VLabel thumbnail;
        thumbnail.parseStyle(0);
        QCOMPARE(thumbnail.fontSize(), 0.0f);
        // An empty sheet gives 0 where the icon sheet gave -1. The size passed is 0 because a base
        // of 0 times any factor is 0, which is what a rescale would arrive at.
        QCOMPARE(thumbnail.setFontSize(0), 0);
        QCOMPARE(thumbnail.styleSheet(), QString());

        // A size line with leading white space or more declarations keeps
        // its size.
        VLabel indented;
        indented.setStyleSheet(QStringLiteral("\tfont-size: 14px;\ncolor: red;\nfont-size: 14px; font-weight: 700;"));
        indented.parseStyle(0);
        QCOMPARE(indented.fontSize(), 14.0f);
        // The base size is read as 14, yet neither size line has the exact form that is replaced:
        // one starts with a tab, the other has font-weight behind it. The call still returns 0.
        QCOMPARE(indented.setFontSize(9), 0);
        QCOMPARE(indented.styleSheet(), QStringLiteral("\tfont-size: 14px;\ncolor: red;\nfont-size: 14px; font-weight: 700;"));
    }

    // The two labels differ only in the semicolon after 24px. With it the value is not read as a
    // number and no markup is made; without it the text is wrapped in a paragraph with that line
    // height.
    void labelLineHeightNeedsANumber()
    {
        // At a width of 1920 the factor is 1, so the 24 px of the sheet appear as 24 px in the
        // markup.
        FakeScreens fake(QSize(1920, 1080));
        VLabel withSemicolon;
        withSemicolon.setText(QStringLiteral("Caption"));
        withSemicolon.setStyleSheet(QStringLiteral("font-size: 14px;\nline-height: 24px;"));
        withSemicolon.parseStyle(0);
        QCOMPARE(withSemicolon.text(), QStringLiteral("Caption"));
        // The -1 says only that no line height was applied. The new text is set all the same, so a
        // caller must not take the code to mean that the label still shows the old caption.
        QCOMPARE(withSemicolon.setLineHeightText(QStringLiteral("Other"), 1.0f), -1);
        QCOMPARE(withSemicolon.text(), QStringLiteral("Other"));

        VLabel without;
        without.setText(QStringLiteral("Caption"));
        without.setStyleSheet(QStringLiteral("font-size: 14px;\nline-height: 24px"));
        without.parseStyle(0);
        QCOMPARE(without.text(),
                 QStringLiteral("<html><head/><body><p style='line-height:24px'>Caption</p></body></html>"));
    }

    // The line height's markup keeps the characters a label showed: text
    // read as plain is escaped into it, and a label kept to plain text gets
    // no markup at all.
    void labelLineHeightKeepsTheCharacters()
    {
        FakeScreens fake(QSize(1920, 1080));
        const QString style = QStringLiteral("font-size: 14px;\nline-height: 24px");
        VLabel label;
        label.setText(QStringLiteral("AT&amp;T <3"));
        label.setStyleSheet(style);
        label.parseStyle(0);
        // Comparing after a round trip through HTML tests what the reader sees, not how it was
        // escaped. Inserted raw, "&amp;" would come back as "&" and the comparison would fail.
        QCOMPARE(QTextDocumentFragment::fromHtml(label.text()).toPlainText(), QStringLiteral("AT&amp;T <3"));

        VLabel plain;
        // The format is set before the parse because the parse is what adds the markup. In a plain
        // text label the tags themselves would be shown, so the text has to stay as it is.
        plain.setTextFormat(Qt::PlainText);
        plain.setText(QStringLiteral("<img src=x>"));
        plain.setStyleSheet(style);
        plain.parseStyle(0);
        QCOMPARE(plain.text(), QStringLiteral("<img src=x>"));
    }

    // setColor takes no size, yet it also scales the font by the screen factor, so the expected
    // text differs from kTitle in two places. Like setFontSize, it returns -1 until the sheet has
    // been parsed.
    void labelColor()
    {
        FakeScreens fake(QSize(1366, 768));
        VLabel title;
        title.setStyleSheet(QString::fromUtf8(kTitle));
        QCOMPARE(title.setColor(QStringLiteral("white")), -1);
        title.parseStyle(0);
        QCOMPARE(title.setColor(QStringLiteral("white")), 0);
        // 17 px on a 1366 px screen: 12 px; the colour line is replaced.
        QCOMPARE(title.styleSheet(),
                 QStringLiteral("font-size: 12px;\nfont-family: Microsoft YaHei;\nfont-weight: 400;\ncolor:white;\n"));
    }

    // The radius is multiplied by the whole-number quotient of new and base size, unlike the
    // button's exact proportion. 12 / 18 gives 0 and the corners turn square; 36 / 18 gives 2 and
    // 8 becomes 16. Sizes between two multiples of the base get the radius of the lower one.
    void plainTextEditRadiusInWholeSteps()
    {
        VEditPlainText edit;
        edit.setStyleSheet(QStringLiteral("font-size: 18px;border-radius: 8px;"));
        QCOMPARE(edit.prepareStyle(), 0);
        QCOMPARE(edit.baseFontSize(), 18);
        QCOMPARE(edit.applyFontSize(12), 0);
        QCOMPARE(edit.styleSheet(), QStringLiteral("font-size: 12px;border-radius:0px;"));
        QCOMPARE(edit.applyFontSize(36), 0);
        QCOMPARE(edit.styleSheet(), QStringLiteral("font-size: 36px;border-radius:16px;"));
        QCOMPARE(edit.prepareStyle(), -1);

        VEditPlainText imageEdit;
        imageEdit.setStyleSheet(QStringLiteral("font-size: 18px;border-image: url(:/res/a.png);"));
        imageEdit.prepareStyle();
        // This sheet has a readable 18 px size, but it also draws a border image, and it is left
        // alone with a 1.
        QCOMPARE(imageEdit.applyFontSize(12), 1);
        QCOMPARE(imageEdit.styleSheet(), QStringLiteral("font-size: 18px;border-image: url(:/res/a.png);"));

        // No font size: nothing to fill, the look stays.
        VEditPlainText bordered;
        bordered.setStyleSheet(QStringLiteral("border: 1px solid gray;"));
        bordered.prepareStyle();
        QCOMPARE(bordered.applyFontSize(12), 1);
        QCOMPARE(bordered.styleSheet(), QStringLiteral("border: 1px solid gray;"));
    }

    // Besides the styling this checks the meta-object side of VEditLine: the scaler interface, the
    // class name and the long press signal, which are all looked up by name at run time.
    void lineEdit()
    {
        VEditLine edit;
        QVERIFY(edit.qt_metacast("VResolutionAdapter"));
        // static_cast gives the address of the VResolutionAdapter part, which may differ from the
        // address of the object itself. Comparing against it shows that the lookup by name lands
        // on the right base.
        QCOMPARE(qobject_cast<VResolutionAdapter *>(&edit), static_cast<VResolutionAdapter *>(&edit));
        QCOMPARE(edit.metaObject()->className(), "VEditLine");
        QCOMPARE(edit.metaObject()->method(edit.metaObject()->indexOfSignal("signalLongPress()")).name(),
                 QByteArray("signalLongPress"));

        edit.setStyleSheet(QStringLiteral("font-size: 16px; color: red; border-radius: 4px;"));
        QCOMPARE(edit.prepareStyle(), 0);
        QCOMPARE(edit.baseFontSize(), 16);
        QCOMPARE(edit.applyFontSize(20), 0);
        // The radius stays at 4 px while the font grows from 16 to 20. Of the three widgets with
        // prepareStyle tested here, this one changes the font size only.
        QCOMPARE(edit.styleSheet(), QStringLiteral("font-size: 20px; color: red; border-radius: 4px;"));
        QCOMPARE(edit.prepareStyle(), -1);

        VEditLine imageEdit;
        imageEdit.setStyleSheet(QStringLiteral("font-size: 16px; image: url(:/res/a.png);"));
        imageEdit.prepareStyle();
        // As with the plain text edit, a sheet that shows an image keeps its text and the call
        // reports 1.
        QCOMPARE(imageEdit.applyFontSize(20), 1);
        QCOMPARE(imageEdit.styleSheet(), QStringLiteral("font-size: 16px; image: url(:/res/a.png);"));
    }

    // Asks for the instance from a second thread as well, so a scaler kept per thread would fail
    // the comparison.
    void oneScalerForTheProcess()
    {
        ResolutionScaler *here = ResolutionScaler::instance();
        ResolutionScaler *there = nullptr;
        std::thread other([&] { there = ResolutionScaler::instance(); });
        // The join must come before there is read: it ends the other thread's write, and without
        // it the comparison would be a data race.
        other.join();
        QVERIFY(here);
        QCOMPARE(there, here);
        QCOMPARE(ResolutionScaler::instance(), here);
    }

    // Pins an order that is neither breadth first nor plain depth first. All direct children come
    // first, then the descendants of each child in turn by the same rule.
    void walkOrder()
    {
        QObject root;
        auto *a = new QObject(&root);
        auto *b = new QObject(&root);
        auto *a1 = new QObject(a);
        auto *b1 = new QObject(b);
        auto *a11 = new QObject(a1);
        // Breadth first would put b1 before a11, and depth first would put a1 before b. The root
        // itself is not in the list, and a null root gives an empty one.
        QCOMPARE(ResolutionScaler::descendants(&root), (QObjectList{a, b, a1, a11, b1}));
        QVERIFY(ResolutionScaler::descendants(nullptr).isEmpty());
    }

    // A picker-like window: the kit widgets are rescaled once, plain Qt
    // widgets and icon labels are passed over, layouts and timers are
    // visited without harm, and rescaling again never compounds.
    void rescalesAWindowOnce()
    {
        // The root owns all objects created below, so they are destroyed with it and need no
        // delete. Being declared first on the stack, it outlives every pointer used here.
        QWidget root;
        auto *layout = new QVBoxLayout(&root);
        auto *timer = new QTimer(&root);
        Q_UNUSED(timer);
        auto *tile = new QWidget(&root);
        layout->addWidget(tile);
        auto *tileLayout = new QVBoxLayout(tile);
        auto *caption = new VLabel(tile);
        caption->setStyleSheet(QStringLiteral("font-size: 14px;"));
        tileLayout->addWidget(caption);
        auto *title = new VLabel(&root);
        title->setStyleSheet(QString::fromUtf8(kTitle));
        auto *icon = new VLabel(tile);
        icon->setStyleSheet(QString::fromUtf8(kIcon));
        auto *plainLabel = new QLabel(&root);
        plainLabel->setStyleSheet(QStringLiteral("font-size: 14px;"));
        auto *start = new VPushButton(tile);
        start->setStyleSheet(QString::fromUtf8(kStartButton));
        auto *close = new VPushButton(&root);
        close->setStyleSheet(QString::fromUtf8(kCloseButton));
        auto *plainButton = new QPushButton(&root);
        plainButton->setStyleSheet(QStringLiteral("font-size: 18px;\nborder-radius: 8px;"));

        // The f suffixes matter: with whole numbers the division would give 0. The value is about
        // 0.7115.
        const float laptop = 1366.0f / 1920.0f;
        ResolutionScaler *scaler = ResolutionScaler::instance();
        // A null window has to be accepted by both calls, which are made before the real ones so
        // that a crash would show up on its own.
        scaler->rescaleAllLabels(nullptr, laptop);
        scaler->rescaleButtons(nullptr, laptop);

        // The second round is the real check. Scaling the shown size again would give 9 x 0.7115 =
        // 6 for the caption, whereas starting from the stored 14 gives 9 both times.
        for (int round = 0; round < 2; ++round) {
            scaler->rescaleLabels(&root, laptop);
            scaler->rescaleButtons(&root, laptop);
            // 14 x 0.7115 = 9.96 and 17 x 0.7115 = 12.1: truncated.
            QCOMPARE(caption->styleSheet(), QStringLiteral("font-size: 9px;"));
            QVERIFY(title->styleSheet().startsWith(QLatin1String("font-size: 12px;\n")));
            // 18 x 0.7115 = 12.8 -> 12; radius 8 x 12 / 18.
            QCOMPARE(start->styleSheet(), startButtonAt(12, QStringLiteral("5.33333")));
            // These four stay the same for two different reasons: the icon and the close button
            // are kit widgets without a font size, while the plain label and button have sizes but
            // are not kit classes.
            QCOMPARE(icon->styleSheet(), QString::fromUtf8(kIcon));
            QCOMPARE(close->styleSheet(), QString::fromUtf8(kCloseButton));
            QCOMPARE(plainLabel->styleSheet(), QStringLiteral("font-size: 14px;"));
            QCOMPARE(plainButton->styleSheet(), QStringLiteral("font-size: 18px;\nborder-radius: 8px;"));
        }

        // Another factor applies to the sizes the form was written with.
        scaler->rescaleAllLabels(&root, 1.0f);
        scaler->rescaleButtons(&root, 1.0f);
        QCOMPARE(caption->styleSheet(), QStringLiteral("font-size: 14px;"));
        QCOMPARE(start->styleSheet(), startButtonAt(18, QStringLiteral("8")));
        Q_UNUSED(layout);
    }

    // Each kit edit has a plain Qt twin with a font size of the same value, so a scaler that
    // picked widgets by their Qt base class would change the twin and fail.
    void rescalesEditWidgets()
    {
        QWidget root;
        auto *line = new VEditLine(&root);
        line->setStyleSheet(QStringLiteral("font-size: 20px;"));
        auto *plainLine = new QLineEdit(&root);
        plainLine->setStyleSheet(QStringLiteral("font-size: 20px;"));
        auto *text = new VEditPlainText(&root);
        text->setStyleSheet(QStringLiteral("font-size: 10px;border-radius: 3px;"));
        auto *plainText = new QPlainTextEdit(&root);
        plainText->setStyleSheet(QStringLiteral("font-size: 10px;"));

        ResolutionScaler::instance()->rescaleLineEdits(&root, 1.5f);
        ResolutionScaler::instance()->rescalePlainTextEdits(&root, 2.0f);
        QCOMPARE(line->styleSheet(), QStringLiteral("font-size: 30px;"));
        QCOMPARE(plainLine->styleSheet(), QStringLiteral("font-size: 20px;"));
        // 10 x 2 = 20, and the radius follows the whole quotient 20 / 10 = 2, so 3 becomes 6.
        QCOMPARE(text->styleSheet(), QStringLiteral("font-size: 20px;border-radius:6px;"));
        QCOMPARE(plainText->styleSheet(), QStringLiteral("font-size: 10px;"));
    }

    // The size calls reach every QPushButton, kit or not, while the default style goes to the kit
    // button only. Both buttons are checked after each step to hold that difference.
    void buttonSizesAndDefaultStyle()
    {
        FakeScreens fake(QSize(1920, 1080));
        QWidget root;
        auto *kit = new VPushButton(&root);
        kit->setStyleSheet(QStringLiteral("font-size: 16px;"));
        auto *plain = new QPushButton(&root);
        plain->setStyleSheet(QStringLiteral("color: red;"));

        // Odd numbers are chosen to show the rounding: 101 x 0.5 = 50.5 and 41 x 0.5 = 20.5 are
        // cut to 50 and 20, not rounded up.
        ResolutionScaler::instance()->resizeButtons(&root, 101, 41, 0.5f);
        QCOMPARE(kit->size(), QSize(50, 20));
        QCOMPARE(plain->size(), QSize(50, 20));
        // Fixing a size sets both limits, so the minimum is checked on one button and the maximum
        // on the other: 80 x 1.5 = 120 and 30 x 1.5 = 45.
        ResolutionScaler::instance()->fixButtonSizes(&root, 80, 30, 1.5f);
        QCOMPARE(kit->minimumSize(), QSize(120, 45));
        QCOMPARE(plain->maximumSize(), QSize(120, 45));

        ResolutionScaler::instance()->applyDefaultButtonStyle(&root);
        // The 16 px come from the button's own sheet at a screen factor of 1. Everything else in
        // that sheet is replaced by the default look.
        QCOMPARE(kit->styleSheet(), QStringLiteral("color:black;font-size:16px;font-weight:normal;"
                                                   "font-family:\"微软雅黑\";border:1px solid #E1E1E1;"
                                                   "border-radius:5px;background:#D6D7D7;"));
        QCOMPARE(plain->styleSheet(), QStringLiteral("color: red;"));
    }

    void comboStyles()
    {
        FakeScreens fake(QSize(1920, 1080));
        QWidget root;
        auto *kit = new VCombobox(&root);
        // The object name ends up in the selector, so the rule is tied to this one box.
        kit->setObjectName(QStringLiteral("box"));
        auto *plain = new QComboBox(&root);
        ResolutionScaler::instance()->applyComboStyles(&root);
        QVERIFY(kit->styleSheet().startsWith(QLatin1String("QComboBox#box{outline:none;")));
        QVERIFY(plain->styleSheet().isEmpty());
    }

    // Lengths are rounded here, not cut as in the label rescale: 12 x 0.7115 = 8.54 gives 9, 3
    // gives 2 and 14 x 0.7115 = 9.96 gives 10. Blocks are written back without line breaks or
    // tabs.
    void rebuildStyleSheets()
    {
        FakeScreens fake(QSize(1366, 768));
        QWidget root;
        auto *panel = new QWidget(&root);
        panel->setObjectName(QStringLiteral("panel"));
        panel->setStyleSheet(QStringLiteral("QWidget#panel\n{\n\tborder-radius: 12px;\n"
                                            "\tbackground: url(:/res/a.png) no-repeat;\n}\n"
                                            "QWidget#panel:hover\n{\n\tborder:3px solid red;\n}"));
        auto *frame = new QFrame(&root);
        frame->setObjectName(QStringLiteral("frame"));
        frame->setStyleSheet(QStringLiteral("QFrame#frame\n{\n\tmargin: 14px;\n}"));
        // A QLabel is a QFrame by inheritance, but only "QWidget" and "QFrame" are passed in. It
        // stays unchanged, so the match is on the widget's own class name.
        auto *label = new QLabel(&root);
        label->setObjectName(QStringLiteral("label"));
        label->setStyleSheet(QStringLiteral("QLabel#label\n{\n\tmargin: 14px;\n}"));
        // Its class is in the list but it has no object name, which is enough to leave its sheet
        // alone.
        auto *unnamed = new QWidget(&root);
        unnamed->setStyleSheet(QStringLiteral("QWidget\n{\n\tmargin: 14px;\n}"));
        auto *empty = new QWidget(&root);
        empty->setObjectName(QStringLiteral("empty"));
        // Bare declarations without a selector and braces give no block to rebuild, so the text
        // must survive and not be replaced by an empty sheet.
        empty->setStyleSheet(QStringLiteral("color: red;"));

        ResolutionScaler::instance()->rebuildStyleSheets(&root, {QStringLiteral("QWidget"), QStringLiteral("QFrame")});
        QCOMPARE(panel->styleSheet(), QStringLiteral("QWidget#panel{border-radius:9px;background: url(:/res/a.png) "
                                                     "no-repeat;}QWidget#panel:hover{border:2px solid red;}"));
        QCOMPARE(frame->styleSheet(), QStringLiteral("QFrame#frame{margin:10px;}"));
        QCOMPARE(label->styleSheet(), QStringLiteral("QLabel#label\n{\n\tmargin: 14px;\n}"));
        QCOMPARE(unnamed->styleSheet(), QStringLiteral("QWidget\n{\n\tmargin: 14px;\n}"));
        QCOMPARE(empty->styleSheet(), QStringLiteral("color: red;"));
    }

    // Pixel sizes of 0 and 300 are ignored as a whole, including the bold weight, while 299 is
    // still accepted.
    void widgetFont()
    {
        QWidget w;
        const QFont before = w.font();
        ResolutionScaler::instance()->setWidgetFont(&w, 0, QFont::Bold);
        ResolutionScaler::instance()->setWidgetFont(&w, 300, QFont::Bold);
        QCOMPARE(w.font(), before);
        ResolutionScaler::instance()->setWidgetFont(&w, 299, QFont::Bold);
        QCOMPARE(w.font().pixelSize(), 299);
        QCOMPARE(w.font().weight(), int(QFont::Bold));
        // There is nothing to compare after this call; it passes if a null widget does not crash
        // it.
        ResolutionScaler::instance()->setWidgetFont(nullptr, 12, QFont::Normal);
    }
};

// Supplies main with the application object that must exist before any widget is built. The
// include after it is needed because a Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestRescalable)
#include "tst_rescalable.moc"
