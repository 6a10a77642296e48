/*
 * Moves the three texts into a new declaration and compares declarations by exact number, so two
 * borders that differ only in colour are equal.
 */
#include "widgetkit/styleproperty.h"

#include <utility>

StyleProperty::StyleProperty(std::string name, std::string format, std::string value, float number,
                             float factor)
    : name(std::move(name)), format(std::move(format)), value(std::move(value)), number(number),
      factor(factor)
{
}

bool StyleProperty::operator==(const StyleProperty &other) const
{
    return name == other.name && format == other.format && number == other.number;
}
