/*
 * Turns a plain widget into a button whose look comes from rules parsed out of its own style
 * sheet. The first paint, or an earlier setChecked() on a widget not yet checkable, starts the
 * parse; the resulting rules are kept, and applyStateStyle() writes the one for the current state
 * back as the style sheet. A left press either flips the checked state or emits clicked(). The
 * other handlers mostly emit a signal and then pass the event on to QWidget.
 */
#include "widgetkit/vwidgetbutton.h"

#include "widgetkit/screenprovider.h"
#include "widgetkit/styleformatter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {
// Matches whole digits followed by "px"; callers chop those two letters off before converting to a
// number. The static expression is compiled once and shared.
const QRegularExpression &pixelExpr()
{
    static const QRegularExpression expr(QStringLiteral("\\d+px"));
    return expr;
}

QString withoutTabsAndNewlines(QString text)
{
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\n'));
    return text;
}
} // namespace

VWidgetButton::VWidgetButton(QWidget *parent) : QWidget(parent)
{
    // The widget filters its own events, so eventFilter() sees a double click before event() and
    // the handlers do.
    installEventFilter(this);
}

VWidgetButton::~VWidgetButton() = default;

// Declarations gather in a local list that reaches the rule only at the closing brace, so an
// unfinished block leaves the rule's properties as they were.
int VWidgetButton::parseBlock(const QStringList &lines, int selectorIndex, StyleRule &rule, bool stripBackgroundTabs)
{
    std::vector<StyleProperty> collected;
    const float factor = ScreenProvider::screenFactor();
    for (int i = selectorIndex + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty() || line.contains(QLatin1Char('{')))
            continue;
        if (line.contains(QLatin1Char('}'))) {
            rule.properties = collected;
            return i;
        }
        const QStringList parts = line.split(QLatin1Char(':'));
        if (parts.size() < 2)
            continue;
        // "background: url(:/a.png);" splits into three parts. The whole line then becomes the
        // property's name, with an empty format and a factor of -1.
        if (parts.size() >= 3) {
            // A value with a colon of its own (an url, a gradient) is kept as
            // the whole line, unscaled.
            const QString whole = stripBackgroundTabs ? QString(line).remove(QLatin1Char('\t')) : line;
            collected.emplace_back(whole.toStdString(), std::string(), std::string(), 0.0f, -1.0f);
            continue;
        }

        const QString name = withoutTabsAndNewlines(parts.at(0));
        // Stays 0 for a declaration without a pixel length; its format then has no placeholder
        // either.
        float number = 0.0f;
        const QRegularExpressionMatch first = pixelExpr().match(line);
        if (first.hasMatch())
            number = float(first.captured(0).chopped(2).toInt());

        // The first length of the value is the declaration's number; any
        // further lengths (a "padding: 4px 8px") are scaled here by the same
        // factor, so every length of the line follows the screen.
        const QString value = parts.at(1).trimmed();
        // With factor 1.5, "padding: 4px 8px;" gives the number 4 and the format ":%.0fpx 12px;".
        // The 4 is stored unscaled together with the factor, while the 8 is already scaled in the
        // text.
        QString format = QStringLiteral(":");
        int from = 0;
        bool placeholderWritten = false;
        QRegularExpressionMatchIterator it = pixelExpr().globalMatch(value);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            format += value.mid(from, m.capturedStart() - from);
            if (!placeholderWritten) {
                format += QStringLiteral("%.0fpx");
                placeholderWritten = true;
            } else {
                const float scaled = float(m.captured(0).chopped(2).toInt()) * factor;
                format += QString::fromStdString(StyleFormatter::wholeNumberText(double(scaled))) + QStringLiteral("px");
            }
            from = m.capturedEnd();
        }
        // Copies what follows the last length, such as a colour and the semicolon, or the entire
        // value when it has no length.
        format += value.mid(from);
        format = withoutTabsAndNewlines(format);

        collected.emplace_back(name.toStdString(), format.toStdString(), std::string(), number, factor);
    }
    // No closing brace: the block's declarations are dropped.
    return int(lines.size());
}

// Sorts the blocks that name the widget into four rules. A later block of the same kind replaces
// the earlier one instead of adding to it.
VWidgetButton::ParsedRules VWidgetButton::parseRules(const QString &styleSheet, const QString &objectName,
                                                     const std::string &type, bool stripBackgroundTabs)
{
    static const QRegularExpression braceExpr(QStringLiteral("({)|(})"));
    static const QRegularExpression checkedExpr(QStringLiteral(":checked"));
    static const QRegularExpression hoverExpr(QStringLiteral(":hover"));
    static const QRegularExpression disableExpr(QStringLiteral(":disable"));

    ParsedRules rules;
    const std::string id = objectName.toStdString();
    const QStringList lines = styleSheet.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Selector and brace must stand on separate lines: a line with a brace is passed over even
        // when it names the widget.
        if (line.contains(braceExpr) || !line.contains(objectName))
            continue;
        // A selector line. Scanning goes on with the line after it, so the
        // block's own lines are looked at again and passed over.
        if (line.contains(checkedExpr)) {
            rules.checked = StyleRule(id, type, std::string(), std::string());
            parseBlock(lines, i, rules.checked, stripBackgroundTabs);
            rules.hasChecked = true;
        } else if (line.contains(hoverExpr)) {
            // The only rule given a state name; between normal and checked the widget chooses by
            // its own flag.
            rules.hover = StyleRule(id, type, std::string(), "hover");
            parseBlock(lines, i, rules.hover, stripBackgroundTabs);
        } else if (line.contains(disableExpr)) {
            rules.disabled = StyleRule(id, type, std::string(), std::string());
            parseBlock(lines, i, rules.disabled, stripBackgroundTabs);
        } else {
            rules.normal = StyleRule(id, type, std::string(), std::string());
            parseBlock(lines, i, rules.normal, stripBackgroundTabs);
        }
    }
    return rules;
}

void VWidgetButton::parseStyleSheet()
{
    // Without an object name no selector line can be told from a declaration;
    // the widget then keeps the style sheet it was given.
    if (objectName().isEmpty())
        return;

    // The source text has to be read before applyStateStyle() below replaces it with generated
    // text.
    ParsedRules rules = parseRules(styleSheet(), objectName(), "QWidget", false);
    normalRule = rules.normal;
    hoverRule = rules.hover;
    disabledRule = rules.disabled;
    checkedRule = rules.checked;
    // Must be set before the call to applyStateStyle() at the end, which does nothing while this
    // is false.
    m_parsed = true;
    if (rules.hasChecked) {
        m_checkable = true;
        m_checked = false;
    }

    if (m_checkable) {
        // The checked look is its own declarations followed by every normal
        // declaration it does not set itself.
        std::vector<StyleProperty> checkedCopy = checkedRule.properties;
        // For the header's tile example, the checked "border" removes the normal "border" from
        // this copy, leaving "border-radius". The checked rule ends up with its own border
        // followed by that radius.
        std::vector<StyleProperty> normalCopy = normalRule.properties;
        for (const StyleProperty &property : checkedRule.properties) {
            normalCopy.erase(std::remove_if(normalCopy.begin(), normalCopy.end(),
                                            [&](const StyleProperty &p) { return p.name == property.name; }),
                             normalCopy.end());
            // "default-checked" is an instruction to this widget and no Qt property, so it sets
            // the flag and is taken out of the generated text. Erasing from the copy keeps the
            // loop over the original list valid.
            if (property.name == "default-checked" && property.format == ":true;") {
                m_checked = true;
                checkedCopy.erase(std::remove(checkedCopy.begin(), checkedCopy.end(), property), checkedCopy.end());
            }
        }
        checkedCopy.insert(checkedCopy.end(), normalCopy.begin(), normalCopy.end());
        checkedRule.properties = checkedCopy;
    }
    applyStateStyle();
}

void VWidgetButton::parseIfPending()
{
    if (!m_styleDirty)
        return;
    // Cleared before parsing, so a call that arrives while the new style sheet is being set
    // returns at once. Nothing sets it again, which limits the widget to one parse.
    m_styleDirty = 0;
    parseStyleSheet();
}

void VWidgetButton::applyStateStyle()
{
    // Before a successful parse the rules are empty, and writing them out would wipe the style
    // sheet the form supplied.
    if (!m_parsed)
        return;
    const std::string text = (m_checked ? checkedRule.text() : normalRule.text()) + hoverRule.text();
    setStyleSheet(QString::fromStdString(text));
}

bool VWidgetButton::setChecked(bool state)
{
    // The parse can itself set the checked flag, to false or to the style sheet's default, so it
    // has to come before the caller's state is stored.
    if (!m_checkable)
        parseIfPending();
    m_checked = state;
    applyStateStyle();
    return m_checked;
}

// Changes the two flags only; the look follows at the next applyStateStyle().
bool VWidgetButton::setCheckable(bool checkable, bool checkedState)
{
    m_checkable = checkable;
    m_checked = checkedState;
    return m_checkable;
}

// Clears the checked state in both directions, also without touching the style sheet.
bool VWidgetButton::toggleCheckable()
{
    m_checked = false;
    m_checkable = !m_checkable;
    return m_checkable;
}

// Announces window activation and touch events, then lets QWidget process them as usual; the
// signals do not consume the event.
bool VWidgetButton::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::WindowActivate:
        emit signalActive(e);
        break;
    case QEvent::WindowDeactivate:
        emit signalDeactive(e);
        break;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        emit signalTouchEvent(e);
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

bool VWidgetButton::eventFilter(QObject *, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick)
        emit doubleClicked();
    // Returning false lets the double click go on to mouseDoubleClickEvent(), so doubleClicked()
    // comes before signalDoubleClick().
    return false;
}

void VWidgetButton::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        if (m_checkable) {
            // The flag and the look change before the signal, so a slot that calls isChecked()
            // sees the new state.
            m_checked = !m_checked;
            applyStateStyle();
            emit checked(m_checked);
        } else {
            emit clicked();
        }
    }
    // Sent for every mouse button, after clicked() or checked(). QWidget's handler is not called,
    // since it would ignore the event and pass the press on to the parent.
    emit signalMousePress(e);
}

void VWidgetButton::mouseReleaseEvent(QMouseEvent *e)
{
    emit signalMouseRelease(e);
    QWidget::mouseReleaseEvent(e);
}

// The base call leads back to mousePressEvent(), so a left double click emits clicked() a second
// time, or flips a checkable button twice and returns it to its first state.
void VWidgetButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    emit signalDoubleClick(e);
    // QWidget handles a double click as a further press.
    QWidget::mouseDoubleClickEvent(e);
}

void VWidgetButton::mouseMoveEvent(QMouseEvent *e)
{
    emit signalMouseMove(e);
    QWidget::mouseMoveEvent(e);
}

void VWidgetButton::wheelEvent(QWheelEvent *e)
{
    emit signalWheel(e);
    QWidget::wheelEvent(e);
}

void VWidgetButton::enterEvent(QEvent *e)
{
    emit signalEnter(e);
    QWidget::enterEvent(e);
}

void VWidgetButton::leaveEvent(QEvent *e)
{
    emit signalLeave(e);
    QWidget::leaveEvent(e);
}

// The first paint still draws the form's own style sheet. Setting the generated one afterwards
// makes Qt schedule another paint, which shows the scaled look.
void VWidgetButton::paintEvent(QPaintEvent *)
{
    {
        // Draw the style sheet's background and border, which a plain QWidget
        // subclass does not do by itself.
        QStyleOption option(1, QStyleOption::SO_Default);
        option.initFrom(this);
        // The inner block ends the painter before parseIfPending() runs, because that may replace
        // the style sheet and must not do so while painting is active.
        QPainter painter(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    parseIfPending();
}
