#include "widgetkit/veditline.h"

#include "widgetkit/editstyletemplate.h"

VEditLine::VEditLine(QWidget *parent) : QLineEdit(parent) {}

VEditLine::~VEditLine() = default;

int VEditLine::prepareStyle()
{
    if (!m_preparePending)
        return -1;
    m_preparePending = false;
    const EditStyleTemplate parsed(styleSheet(), false);
    if (parsed.hasTemplate()) {
        m_baseFontSize = parsed.baseFontSize();
        m_styleTemplate = parsed.text();
    }
    return 0;
}

int VEditLine::baseFontSize()
{
    return m_baseFontSize;
}

int VEditLine::applyFontSize(int px)
{
    // An edit drawn with an image keeps its look; so does one whose style
    // sheet had no font size to put the new size into.
    if (styleSheet().contains(QStringLiteral("image")) || m_styleTemplate.isEmpty() || px <= 0)
        return 1;
    m_appliedStyle = QString(m_styleTemplate).replace(QStringLiteral("%1"), QString::number(px));
    setStyleSheet(m_appliedStyle);
    return 0;
}

int VEditLine::setStyleText(QString text)
{
    m_styleText = text;
    return 0;
}
