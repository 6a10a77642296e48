#pragma once

#include "widgetkit/styleformatter.h"
#include "widgetkit/styleproperty.h"

#include <string>
#include <vector>

// One style-sheet rule: a selector built from type, id, sub-control and
// pseudo-state, and a body of declarations.
//   StyleRule("box1", "QListView", "item", "hover") -> QListView#box1::item:hover{%s}
// Only the body placeholder is ever filled; the selector is copied as it is.
class StyleRule {
public:
    StyleRule() = default;
    StyleRule(const std::string &id, const std::string &type, const std::string &subControl,
              const std::string &pseudoState);

    // The rule with its own declarations; "" when it has none.
    std::string text() const;
    // The rule with one declaration, or with a body the caller assembled.
    std::string text(const StyleProperty &property) const;
    std::string text(const std::string &body) const;

    std::vector<StyleProperty> properties;
    std::string selectorText;
    std::string bodyFormat;
    std::string id;
    std::string subControl;
    std::string pseudoState;
    std::string type;

private:
    std::string filled(const std::string &body) const;

    StyleFormatter m_formatter;
};
