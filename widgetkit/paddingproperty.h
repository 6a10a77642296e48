#pragma once

#include "widgetkit/styleformatter.h"

#include <limits>
#include <string>

// A "padding:" declaration, either one value for all sides or four sides.
// A number that is not set holds the smallest normalised float.
struct PaddingProperty {
    static constexpr float unset = std::numeric_limits<float>::min();

    std::string name = "padding:";
    std::string format;
    std::string value;
    float single = unset;
    float factor = 1.0f;
    float top = unset;
    float right = unset;
    float bottom = unset;
    float left = unset;

    // One value for all sides; text() writes it with six decimals.
    PaddingProperty(float single, float factor);
    // Four sides, each scaled and rounded to whole pixels.
    PaddingProperty(float top, float right, float bottom, float left, float factor);

    void setFactor(float newFactor) { factor = newFactor; }
    std::string text() const;
};
