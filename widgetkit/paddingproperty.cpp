#include "widgetkit/paddingproperty.h"

PaddingProperty::PaddingProperty(float single, float factor)
    : format("%dpx;"), single(single), factor(factor)
{
}

PaddingProperty::PaddingProperty(float top, float right, float bottom, float left, float factor)
    : format("%.0fpx %.0fpx %.0fpx %.0fpx;"), factor(factor), top(top), right(right), bottom(bottom),
      left(left)
{
}

std::string PaddingProperty::text() const
{
    if (single == unset && top != unset && right != unset && bottom != unset && left != unset) {
        const float t = top * factor, r = right * factor, b = bottom * factor, l = left * factor;
        return name + StyleFormatter::expand(format, {double(t), double(r), double(b), double(l)}, {});
    }
    if (single != unset && top == unset) {
        // The single form writes the product with six decimals in place of
        // the format's number; the stored format stays as it is.
        const float product = single * factor;
        std::string valuePart = format;
        const size_t placeholder = valuePart.find("%d");
        if (placeholder != std::string::npos)
            valuePart.replace(placeholder, 2, toFixedText(double(product)));
        return name + valuePart;
    }
    return name;
}
