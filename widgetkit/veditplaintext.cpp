#include "widgetkit/veditplaintext.h"

#include "widgetkit/editstyletemplate.h"

VEditPlainText::VEditPlainText(QWidget *parent) : QPlainTextEdit(parent) {}

VEditPlainText::~VEditPlainText() = default;

int VEditPlainText::prepareStyle()
{
    if (!m_preparePending)
        return -1;
    m_preparePending = false;
    const EditStyleTemplate parsed(styleSheet(), true);
    if (parsed.hasTemplate()) {
        m_baseFontSize = parsed.baseFontSize();
        m_baseRadius = parsed.baseRadius();
        m_styleTemplate = parsed.text();
    }
    return 0;
}

int VEditPlainText::baseFontSize()
{
    return m_baseFontSize;
}

int VEditPlainText::applyFontSize(int px)
{
    // An edit drawn with an image keeps its look; so does one whose style
    // sheet had no font size to put the new size into.
    if (styleSheet().contains(QStringLiteral("image")) || m_styleTemplate.isEmpty() || px <= 0)
        return 1;
    const int radius = m_baseFontSize != 0 ? (px / m_baseFontSize) * m_baseRadius : 0;
    m_appliedStyle = QString(m_styleTemplate)
                         .replace(QStringLiteral("%1"), QString::number(px))
                         .replace(QStringLiteral("%2"), QString::number(radius));
    setStyleSheet(m_appliedStyle);
    return 0;
}

int VEditPlainText::setStyleText(QString text)
{
    m_styleText = text;
    return 0;
}
