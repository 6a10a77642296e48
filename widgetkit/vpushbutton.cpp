#include "widgetkit/vpushbutton.h"

#include "widgetkit/screenprovider.h"
#include "widgetkit/styleformatter.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
QStringList linesContaining(const QString &text, const QString &word)
{
    QStringList result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(word))
            result.append(line);
    }
    return result;
}
} // namespace

VPushButton::VPushButton(QWidget *parent) : QPushButton(parent) {}

VPushButton::~VPushButton() = default;

int VPushButton::prepareStyle()
{
    if (!m_preparePending)
        return -1;
    m_preparePending = false;

    const QString sheet = styleSheet();
    QString working = sheet;
    const QStringList sizeLines = linesContaining(sheet, QStringLiteral("font-size"));
    if (!sizeLines.isEmpty()) {
        m_baseFontSize = leftoverNumber(sizeLines.first(), QStringLiteral("font-size: "), QStringLiteral("px;"));
        static const QRegularExpression sizeExpr(QStringLiteral("font-size: ?\\d+px"));
        m_styleTemplate = QString(sheet).replace(sizeExpr, QStringLiteral("font-size: %1px"));
        working = m_styleTemplate;
    }

    const QStringList radiusLines = linesContaining(working, QStringLiteral("border-radius"));
    if (!radiusLines.isEmpty()) {
        m_baseRadius = leftoverNumber(radiusLines.first(), QStringLiteral("border-radius: "), QStringLiteral("px;"));
        static const QRegularExpression radiusExpr(QStringLiteral("border-radius: ?\\d+px"));
        m_styleTemplate.replace(radiusExpr, QStringLiteral("border-radius:%2px"));
    }
    return 0;
}

int VPushButton::baseFontSize()
{
    return m_baseFontSize;
}

int VPushButton::applyFontSize(int px)
{
    // Without a font size (a button drawn by border images) or before the
    // template exists there is nothing to fill: the form's look stays. A size
    // of 0 or less (a base size that could not be read) would hide the text.
    if (!styleSheet().contains(QStringLiteral("font-size")) || m_styleTemplate.isEmpty() || px <= 0)
        return 1;

    QString text = m_styleTemplate;
    text.replace(QStringLiteral("%1"), QString::number(px));
    if (text.contains(QStringLiteral("%2"))) {
        // The radius follows the font size in proportion. A base size of 0
        // (a size written in another form) gives no proportion: the radius
        // then stays as written.
        const double radius = m_baseFontSize != 0 ? double(m_baseRadius) * px / m_baseFontSize
                                                  : double(m_baseRadius);
        text.replace(QStringLiteral("%2"), QString::number(radius, 'g', 6));
    }
    m_appliedStyle = text;
    setStyleSheet(m_appliedStyle);
    return 0;
}

int VPushButton::setStyleText(QString text)
{
    m_styleText = text;
    return 0;
}

int VPushButton::buildDefaultStyle()
{
    const float factor = ScreenProvider::screenFactor();
    m_defaultFont = FontStyle(float(m_baseFontSize), "微软雅黑", "black", "normal", factor);
    m_border = StyleProperty("border:", "%.0fpx solid %s;", "#E1E1E1", 0.5f, factor);
    m_borderRadius = StyleProperty("border-radius:", "%.0fpx;", "", 5.0f, factor);
    m_background = StyleProperty("background:", "%s;", "#D6D7D7", 0.0f, -1.0f);

    const StyleFormatter formatter;
    const std::string sheet = m_defaultFont.text() + formatter.propertyText(m_border)
                              + formatter.propertyText(m_borderRadius) + formatter.propertyText(m_background);
    setStyleSheet(QString::fromStdString(sheet));
    return 0;
}

int VPushButton::applyStyleText(const QString &text)
{
    setStyleSheet(text);
    return 0;
}
