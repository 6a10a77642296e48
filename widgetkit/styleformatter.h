#pragma once

#include "widgetkit/styleproperty.h"

#include <string>
#include <vector>

// Turns declarations into style-sheet text.
//
// Formats are expanded by the kit's own printf-like expander, which knows only
// the placeholders the kit writes: "%.0f" and "%d" take the next number,
// "%s" the next text. Any other '%' (a "50%" in a value, a '%' in an object
// name) is copied as it is, and a placeholder without an argument left is
// copied as well. "%.0f" rounds to the nearest whole number with an exact
// half going away from zero (0.5 gives 1, 2.5 gives 3), unlike the C
// library's printf, which rounds halves to even.
class StyleFormatter {
public:
    // name followed by the expanded format: with factor -1 the format takes
    // only the value; otherwise number x factor (single-precision product)
    // and then the value.
    std::string propertyText(const StyleProperty &property) const;
    // The texts of all declarations, concatenated; "" for an empty list.
    std::string listText(const std::vector<StyleProperty> &properties) const;
    // Copies the five fields of source into destination.
    void assign(StyleProperty &destination, const StyleProperty &source) const;

    static std::string expand(const std::string &format, const std::vector<double> &numbers,
                              const std::vector<std::string> &texts);
    // A whole number as "%.0f" prints it here: half away from zero.
    static std::string wholeNumberText(double number);
};

// The number in fixed notation with six decimals in the classic "C" locale:
// 12 gives "12.000000", 0.5 gives "0.500000".
std::string toFixedText(double number);

class QString;
// What is left of a declaration after its name and unit are removed, as a
// whole number: ("font-size: 18px;", "font-size: ", "px;") gives 18; 0 when
// the rest is not a number.
int leftoverNumber(QString text, const QString &name, const QString &unit);
