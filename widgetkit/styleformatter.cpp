/*
 * Produces the text of style declarations and reads numbers back out of such text. A declaration
 * goes through propertyText(), which picks the arguments, and expand(), which puts them into the
 * format; listText() joins several. The formatter holds no state, so calls can come in any order.
 */
#include "widgetkit/styleformatter.h"

#include <QString>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <locale>
#include <sstream>

std::string StyleFormatter::propertyText(const StyleProperty &property) const
{
    // The marker is compared exactly, so a text-only record must carry -1 itself and not a
    // computed value near it.
    if (property.factor == -1.0f)
        return property.name + expand(property.format, {}, {property.value});
    // With number 5 and factor 1.333 the product is 6.67, and "%.0fpx;" becomes "7px;". A thin
    // line can vanish: 0.3 is written as 0px.
    const float scaled = property.number * property.factor;
    return property.name + expand(property.format, {double(scaled)}, {property.value});
}

std::string StyleFormatter::listText(const std::vector<StyleProperty> &properties) const
{
    std::string text;
    for (const StyleProperty &property : properties)
        text += propertyText(property);
    return text;
}

void StyleFormatter::assign(StyleProperty &destination, const StyleProperty &source) const
{
    destination.name = source.name;
    destination.format = source.format;
    destination.value = source.value;
    destination.number = source.number;
    destination.factor = source.factor;
}

std::string StyleFormatter::wholeNumberText(double number)
{
    // std::round takes halves away from zero; the rounded value is whole, so
    // printing it with no decimals involves no further rounding. Infinities
    // and NaN come out as printf writes them.
    char buffer[400];
    // The largest double has 309 digits before the point, so 400 bytes hold any result with its
    // sign and terminator.
    std::snprintf(buffer, sizeof buffer, "%.0f", std::round(number));
    return buffer;
}

std::string StyleFormatter::expand(const std::string &format, const std::vector<double> &numbers,
                                   const std::vector<std::string> &texts)
{
    std::string out;
    out.reserve(format.size() + 16);
    size_t nextNumber = 0;
    size_t nextText = 0;
    size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        if (format.compare(i, 4, "%.0f") == 0 && nextNumber < numbers.size()) {
            out += wholeNumberText(numbers[nextNumber++]);
            i += 4;
        } else if (format.compare(i, 2, "%d") == 0 && nextNumber < numbers.size()) {
            out += wholeNumberText(numbers[nextNumber++]);
            i += 2;
        } else if (format.compare(i, 2, "%s") == 0 && nextText < texts.size()) {
            // Arguments go straight to the output and are not scanned again, so a '%' inside a
            // colour or url cannot use up a later argument.
            out += texts[nextText++];
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string toFixedText(double number)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::fixed << std::setprecision(6) << number;
    return stream.str();
}

int leftoverNumber(QString text, const QString &name, const QString &unit)
{
    // Spacing matters: "font-size:18px;" does not contain the name "font-size: " with its blank,
    // so "font-size:18" is left over and the result is 0. The parameter is a copy, so the caller's
    // text stays whole.
    text.remove(name);
    text.remove(unit);
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : 0;
}
