/*
 * Holds four style properties and joins them into one declaration string, rebuilt from the current
 * fields at each call.
 */
#include "widgetkit/fontstyle.h"

// The size keeps its number and factor apart for the formatter; weight and family put the finished
// value into the format, so bold is stored there as "bold;".
FontStyle::FontStyle(float size, const std::string &family, const std::string &colorText,
                     const std::string &weight, float factor)
    : fontSize("font-size:", "%.0fpx;", "", size, factor),
      color("color:", "%s;", colorText, 0.0f, -1.0f),
      fontFamily("font-family:", "\"" + family + "\";", "", 0.0f, -1.0f),
      fontWeight("font-weight:", weight + ";", weight, 0.0f, -1.0f)
{
}

std::string FontStyle::text()
{
    m_text.clear();
    m_text += m_formatter.propertyText(color);
    m_text += m_formatter.propertyText(fontSize);
    // Weight and family are written as they are, without expansion.
    m_text += fontWeight.name + fontWeight.format;
    m_text += fontFamily.name + fontFamily.format;
    return m_text;
}

std::string FontStyle::setColor(const std::string &colorText)
{
    color.value = colorText;
    return text();
}

std::string FontStyle::setFactor(float factor)
{
    fontSize.factor = factor;
    return text();
}
