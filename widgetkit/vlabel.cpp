#include "widgetkit/vlabel.h"

#include "widgetkit/screenprovider.h"
#include "widgetkit/styleformatter.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace {
const QString kSizeLine = QStringLiteral("font-size: %1px;");
const QString kSizePlaceholder = QStringLiteral("font-size: %1px");
} // namespace

VLabel::VLabel(QWidget *parent)
    : QLabel(parent), m_template(QStringLiteral("color:%1;\nfont-size:%2px;\nfont-family:%3;")),
      m_color(QStringLiteral("black"))
{
}

VLabel::~VLabel() = default;

void VLabel::parseStyle(int)
{
    if (!m_parsePending)
        return;
    m_parsePending = false;

    const QString sheet = styleSheet();
    if (sheet.contains(QStringLiteral("image")))
        return;

    const QStringList lines = sheet.split(QLatin1Char('\n'));
    QStringList sizeLines, heightLines;
    for (const QString &line : lines) {
        if (line.contains(QStringLiteral("font-size")))
            sizeLines.append(line);
        if (line.contains(QStringLiteral("line-height")))
            heightLines.append(line);
    }

    if (!sizeLines.isEmpty()) {
        m_baseFontSize = float(leftoverNumber(sizeLines.first(), QStringLiteral("font-size: "), QStringLiteral("px;")));
        static const QRegularExpression sizeExpr(QStringLiteral("font-size: \\d+px"));
        m_template = QString(sheet).replace(sizeExpr, kSizePlaceholder);
    } else {
        // Nothing to put a size into (a thumbnail label): the label keeps its
        // own style sheet, so a rescale leaves its look as it is.
        m_template = sheet;
    }
    m_sourceLines = lines;

    if (!heightLines.isEmpty()) {
        m_lineHeight = float(leftoverNumber(heightLines.first(), QStringLiteral("line-height: "), QStringLiteral("px")));
        setLineHeightText(text(), ScreenProvider::screenFactor());
    }

    m_templateLines = m_template.split(QLatin1Char('\n'));
}

int VLabel::setFontSize(int px)
{
    if (m_parsePending)
        return -1;
    if (styleSheet().contains(QStringLiteral("image")))
        return -1;

    QStringList lines = m_templateLines;
    m_fontSizeLine = lines.indexOf(kSizeLine);
    if (m_fontSizeLine >= 0)
        lines[m_fontSizeLine].replace(QStringLiteral("%1"), QString::number(px));
    // Only the line that is exactly the size declaration takes the new size.
    // Any other line that held a size (indented, or with further
    // declarations) keeps the size it was written with.
    for (int i = 0; i < lines.size(); ++i) {
        if (i != m_fontSizeLine && lines.at(i).contains(kSizePlaceholder) && i < m_sourceLines.size())
            lines[i] = m_sourceLines.at(i);
    }

    m_template = lines.join(QLatin1Char('\n'));
    setStyleSheet(m_template);
    setMargin(0);
    return 0;
}

int VLabel::setColor(const QString &color)
{
    if (m_parsePending)
        return -1;
    m_color = color;
    for (int i = 0; i < m_templateLines.size(); ++i) {
        if (m_templateLines.at(i).contains(QStringLiteral("color:"))) {
            m_colorLine = i;
            m_templateLines[i] = QStringLiteral("color:") + color + QStringLiteral(";\n");
            break;
        }
    }
    const QRect primary = ScreenProvider::primaryGeometry();
    setFontSize(int(float(primary.width()) * m_baseFontSize / ScreenProvider::referenceWidth()));
    return 0;
}

int VLabel::setLineHeightText(const QString &text, float factor)
{
    // A label kept to plain text shows no markup, so it gets no line height.
    if (m_lineHeight <= 0.0f || textFormat() == Qt::PlainText) {
        setText(text);
        return -1;
    }
    const float height = m_lineHeight * factor;
    // Text the label would show as it is stays the same characters inside
    // the markup of the line height.
    const bool rich = textFormat() == Qt::RichText || Qt::mightBeRichText(text);
    setText(QStringLiteral("<html><head/><body><p style='line-height:") + QString::number(double(height), 'g', 6)
            + QStringLiteral("px'>") + (rich ? text : text.toHtmlEscaped()) + QStringLiteral("</p></body></html>"));
    return 0;
}
