/*
 * Checks the exact style sheet text that the style records write, with no widget involved. A
 * StyleProperty gives its name followed by its format, in which the number times the factor and
 * the text value are filled in by StyleFormatter. FontStyle and PaddingProperty write fixed groups
 * of such declarations, and StyleRule puts a list of them in braces behind a selector. The
 * expected texts pin down rounding, the handling of percent signs and the order of the
 * declarations. The tests share no state, so they can run in any order.
 */
#include "widgetkit/fontstyle.h"
#include "widgetkit/paddingproperty.h"
#include "widgetkit/styleformatter.h"
#include "widgetkit/styleproperty.h"
#include "widgetkit/stylerule.h"

#include <QtTest>

#include <string>

// Lets a StyleProperty be stored in a test data column and read back by QFETCH. The macro has to
// stand at global scope, before the first use of the type in a column.
Q_DECLARE_METATYPE(StyleProperty)

namespace {
// QCOMPARE can print a QByteArray when a comparison fails, which it cannot do for a std::string.
// The bytes are taken over unchanged, so UTF-8 text is compared as it is.
QByteArray bytes(const std::string &s)
{
    return QByteArray::fromStdString(s);
}
} // namespace

class TestStyleRecords : public QObject {
    Q_OBJECT
private slots:
    // Style lengths round an exact half away from zero; the C library's
    // printf would give 0, 2, 12 and 14 for the half rows.
    void rounding_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("0.5") << 0.5 << QByteArray("1");
        QTest::newRow("1.5") << 1.5 << QByteArray("2");
        QTest::newRow("2.5") << 2.5 << QByteArray("3");
        QTest::newRow("12.5") << 12.5 << QByteArray("13");
        QTest::newRow("13.5") << 13.5 << QByteArray("14");
        QTest::newRow("1.33") << 1.33 << QByteArray("1");
        QTest::newRow("8.54") << 8.54 << QByteArray("9");
        // Adding 0.5 and cutting off the fraction would give 1 here in single precision, because
        // the sum rounds up to 1.
        QTest::newRow("just below a half") << 0.49999997 << QByteArray("0");
        // Away from zero means down for a negative number; rounding with floor(x + 0.5) would give
        // -2.
        QTest::newRow("negative half") << -2.5 << QByteArray("-3");
        QTest::newRow("zero") << 0.0 << QByteArray("0");
    }
    void rounding()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        // Numbers and texts are passed as separate lists; this format uses one number and no text.
        QCOMPARE(bytes(StyleFormatter::expand("%.0fpx;", {number}, {})), text + "px;");
    }

    void propertyText_data()
    {
        QTest::addColumn<StyleProperty>("property");
        QTest::addColumn<QByteArray>("text");
        // The arguments are name, format, text value, number and factor. The placeholder gets
        // number times factor: 18 x 1.5 = 27.
        QTest::newRow("scaled size") << StyleProperty("font-size:", "%.0fpx;", "", 18, 1.5f)
                                     << QByteArray("font-size:27px;");
        QTest::newRow("number and text") << StyleProperty("border:", "%.0fpx solid %s;", "gray", 1, 1)
                                         << QByteArray("border:1px solid gray;");
        // A factor of -1 marks a declaration without a number: only %s is filled. That is why a
        // further row with this factor keeps its "%.0f" as plain text.
        QTest::newRow("text only") << StyleProperty("background:", "%s;", "#CDE8FF", 0, -1)
                                   << QByteArray("background:#CDE8FF;");
        // Without a placeholder the number and factor have no effect; 7 and 3 appear nowhere.
        QTest::newRow("no placeholder") << StyleProperty("outline:", "none;", "", 7, 3) << QByteArray("outline:none;");
        QTest::newRow("half a pixel border is one pixel")
            << StyleProperty("border:", "%.0fpx solid %s;", "#E1E1E1", 0.5f, 1) << QByteArray("border:1px solid #E1E1E1;");
        // 12 x (1366 / 1920) in single precision is 8.5375.
        QTest::newRow("single-precision product") << StyleProperty("border-radius:", "%.0fpx;", "", 12, 1366.0f / 1920.0f)
                                                  << QByteArray("border-radius:9px;");
        QTest::newRow("percent in a value") << StyleProperty("width:", "50%;", "", 0, 1) << QByteArray("width:50%;");
        // Only the placeholder is replaced, by 4 x 2 = 8; the percent sign after the 10 is
        // ordinary text.
        QTest::newRow("percent beside a placeholder")
            << StyleProperty("margin:", "%.0fpx 10%;", "", 4, 2) << QByteArray("margin:8px 10%;");
        // In a real printf call these would take arguments, and %n would even write through one.
        // Here they are copied as text.
        QTest::newRow("unknown conversion kept") << StyleProperty("x:", "%x%n%;", "", 1, 1) << QByteArray("x:%x%n%;");
        QTest::newRow("text-only declaration with a number format")
            << StyleProperty("width:", "%.0fpx;", "", 3, -1) << QByteArray("width:%.0fpx;");
        QTest::newRow("utf-8 passes through") << StyleProperty("font-family:", "%s;", "微软雅黑", 0, -1)
                                              << QByteArray("font-family:微软雅黑;");
    }
    void propertyText()
    {
        QFETCH(StyleProperty, property);
        QFETCH(QByteArray, text);
        QCOMPARE(bytes(StyleFormatter().propertyText(property)), text);
    }

    void listTextAndAssign()
    {
        const StyleFormatter formatter;
        QCOMPARE(bytes(formatter.listText({})), QByteArray());
        // The declarations are joined with nothing between them, since each format brings its own
        // semicolon. The second one gives 5 x 2 = 10.
        QCOMPARE(bytes(formatter.listText({StyleProperty("outline:", "none;", "", 0, 1),
                                           StyleProperty("border-radius:", "%.0fpx;", "", 5, 2)})),
                 QByteArray("outline:none;border-radius:10px;"));
        StyleProperty target;
        formatter.assign(target, StyleProperty("border:", "%.0fpx solid %s;", "gray", 2, 0.5f));
        QCOMPARE(bytes(formatter.propertyText(target)), QByteArray("border:1px solid gray;"));
        // Value and factor are checked one by one because comparing two properties with == would
        // not notice a difference in them.
        QCOMPARE(bytes(target.value), QByteArray("gray"));
        QCOMPARE(target.factor, 0.5f);
    }

    void propertyEqualityIgnoresValueAndFactor()
    {
        // Name, format and number decide equality. Equal properties can therefore write different
        // text: this one gives 3px in red, the first one below 3 x 2 = 6px in blue. Do not use ==
        // to find out whether a style's text has changed.
        const StyleProperty a("border:", "%.0fpx solid %s;", "red", 3, 1);
        QVERIFY(a == StyleProperty("border:", "%.0fpx solid %s;", "blue", 3, 2));
        QVERIFY(a != StyleProperty("border:", "%.0fpx solid %s;", "red", 4, 1));
        QVERIFY(a != StyleProperty("border:", "%.0fpx dashed %s;", "red", 3, 1));
        QVERIFY(a != StyleProperty("outline:", "%.0fpx solid %s;", "red", 3, 1));
    }

    void fontStyle()
    {
        FontStyle font(18, "F", "black", "normal", 1);
        QCOMPARE(bytes(font.text()), QByteArray("color:black;font-size:18px;font-weight:normal;font-family:\"F\";"));
        // 18 x 0.75 = 13.5, a half: 14.
        QCOMPARE(bytes(font.setFactor(0.75f)),
                 QByteArray("color:black;font-size:14px;font-weight:normal;font-family:\"F\";"));
        // The setters return the new text. The factor set before still applies, so the size stays
        // at 14px.
        QCOMPARE(bytes(font.setColor("white")),
                 QByteArray("color:white;font-size:14px;font-weight:normal;font-family:\"F\";"));
        // A copy writes the same text.
        FontStyle copy = font;
        QCOMPARE(copy.text(), font.text());
        // A default font style writes nothing at all rather than declarations with empty values.
        QCOMPARE(bytes(FontStyle().text()), QByteArray());
    }

    void padding()
    {
        PaddingProperty sides(0, 0, 2, 8, 1);
        QCOMPARE(bytes(sides.text()), QByteArray("padding:0px 0px 2px 8px;"));
        sides.setFactor(2);
        QCOMPARE(bytes(sides.text()), QByteArray("padding:0px 0px 4px 16px;"));
        // The factor replaces the earlier one and applies to the original lengths: 2 x 0.75 = 1.5
        // gives 2 and 8 x 0.75 = 6. Scaling the 4 and 16 from before would give 3 and 12.
        sides.setFactor(0.75f); // 1.5 and 6
        QCOMPARE(bytes(sides.text()), QByteArray("padding:0px 0px 2px 6px;"));

        const PaddingProperty single(12, 1);
        QCOMPARE(bytes(single.text()), QByteArray("padding:12.000000px;"));
        // Asked twice on purpose: writing the text must leave the format with its placeholder,
        // which the next line checks too.
        QCOMPARE(bytes(single.text()), QByteArray("padding:12.000000px;"));
        QCOMPARE(bytes(single.format), QByteArray("%dpx;"));
        // A single length keeps six decimals and is not rounded: 3 x 0.5 stays 1.5, where the
        // four-sided form would write 2px.
        QCOMPARE(bytes(PaddingProperty(3, 0.5f).text()), QByteArray("padding:1.500000px;"));
    }

    void rules_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("subControl");
        QTest::addColumn<QByteArray>("pseudoState");
        QTest::addColumn<QByteArray>("selector");
        // The selector is built as type#id::subControl:pseudoState, and an empty part also drops
        // its mark, as the rows below show. The trailing {%s} is the place for the declarations.
        QTest::newRow("all parts") << QByteArray("box1") << QByteArray("QListView") << QByteArray("item")
                                   << QByteArray("hover") << QByteArray("QListView#box1::item:hover{%s}");
        QTest::newRow("bare type") << QByteArray() << QByteArray("QComboBox") << QByteArray() << QByteArray()
                                   << QByteArray("QComboBox{%s}");
        QTest::newRow("sub-control without id") << QByteArray() << QByteArray("QComboBox") << QByteArray("drop-down")
                                                << QByteArray() << QByteArray("QComboBox::drop-down{%s}");
        // Percent signs that belong to the id must survive when the declarations are filled in;
        // only the final %s is a placeholder.
        QTest::newRow("percent in the id") << QByteArray("a%sb%d") << QByteArray("QWidget") << QByteArray()
                                           << QByteArray() << QByteArray("QWidget#a%sb%d{%s}");
    }
    void rules()
    {
        QFETCH(QByteArray, id);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, subControl);
        QFETCH(QByteArray, pseudoState);
        QFETCH(QByteArray, selector);
        StyleRule rule(id.toStdString(), type.toStdString(), subControl.toStdString(), pseudoState.toStdString());
        QCOMPARE(bytes(rule.selectorText), selector);
        // A rule without properties gives no text, not a selector with empty braces.
        QCOMPARE(bytes(rule.text()), QByteArray());

        // Cuts the four characters of "{%s}", so "QComboBox{%s}" becomes "QComboBox".
        const QByteArray prefix = selector.left(selector.size() - 4);
        // These two overloads write a body passed in by the caller; the rule's own list is still
        // empty here.
        QCOMPARE(bytes(rule.text(std::string("a:b;"))), prefix + "{a:b;}");
        QCOMPARE(bytes(rule.text(StyleProperty("outline:", "none;", "", 0, 1))), prefix + "{outline:none;}");
        // 5 x 1.5 = 7.5 is an exact half and gives 8px.
        rule.properties.emplace_back("border-radius:", "%.0fpx;", "", 5, 1.5f);
        rule.properties.emplace_back("color:", "%s;", "red", 0, -1);
        QCOMPARE(bytes(rule.text()), prefix + "{border-radius:8px;color:red;}");

        const StyleRule copy = rule;
        QCOMPARE(copy.text(), rule.text());
    }

    void fixedText_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("12") << 12.0 << QByteArray("12.000000");
        QTest::newRow("0.5") << 0.5 << QByteArray("0.500000");
        // The digits come without thousands separators, which would make a style length invalid.
        QTest::newRow("no grouping") << 1234567.25 << QByteArray("1234567.250000");
        QTest::newRow("negative") << -3.0 << QByteArray("-3.000000");
    }
    void fixedText()
    {
        QFETCH(double, number);
        QFETCH(QByteArray, text);
        QCOMPARE(bytes(toFixedText(number)), text);
    }
};

// No application object is created: these records only build strings.
QTEST_APPLESS_MAIN(TestStyleRecords)
#include "tst_stylerecords.moc"
