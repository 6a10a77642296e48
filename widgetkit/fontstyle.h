#pragma once

#include "widgetkit/styleformatter.h"
#include "widgetkit/styleproperty.h"

#include <string>

// The font declarations of one text style. Its text always lists colour,
// size, weight and family in that order, e.g.
// color:black;font-size:18px;font-weight:normal;font-family:"F";
class FontStyle {
public:
    FontStyle() = default;
    FontStyle(float size, const std::string &family, const std::string &color,
              const std::string &weight, float factor);

    // Rebuilds the text and returns it.
    std::string text();
    // Replace the colour / the size's scale factor, then return text().
    std::string setColor(const std::string &color);
    std::string setFactor(float factor);

    StyleProperty fontSize;
    StyleProperty color;
    StyleProperty fontFamily;
    StyleProperty fontWeight;

private:
    std::string m_text;
    StyleFormatter m_formatter;
};
