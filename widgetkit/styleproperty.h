#pragma once

#include <string>

// One style-sheet declaration such as "font-size:" with 18px. A length is kept
// as a base number and a scale factor; the text carries their product rounded
// to whole pixels (StyleFormatter::propertyText). A factor of -1 marks a
// text-only declaration whose format takes just the text value.
// Texts are UTF-8.
struct StyleProperty {
    std::string name;   // with its colon: "font-size:", "border-left:"
    std::string format; // "%.0fpx;", "%.0fpx solid %s;", "%s;", "none;"
    std::string value;  // the text argument of the format (a colour, an url)
    float number = 0.0f;
    float factor = 0.0f;

    StyleProperty() = default;
    StyleProperty(std::string name, std::string format, std::string value, float number, float factor);

    // Declarations are equal when name, format and number are; value and
    // factor take no part.
    bool operator==(const StyleProperty &other) const;
    bool operator!=(const StyleProperty &other) const { return !(*this == other); }
};
