/*
 * Joins the selector once, in the constructor, and fills its body placeholder on a copy at each
 * text() call, so one rule can serve several bodies.
 */
#include "widgetkit/stylerule.h"

StyleRule::StyleRule(const std::string &idText, const std::string &typeText,
                     const std::string &subControlName, const std::string &pseudoStateName)
    : bodyFormat("%s"), id(idText), type(typeText)
{
    if (!subControlName.empty())
        subControl = "::" + subControlName;
    if (!pseudoStateName.empty())
        pseudoState = ":" + pseudoStateName;
    selectorText = type;
    if (!id.empty())
        selectorText += "#" + id;
    // Changing id, type or a state member later does not reach selectorText; a new rule has to be
    // built for that.
    selectorText += subControl + pseudoState + "{" + bodyFormat + "}";
}

std::string StyleRule::filled(const std::string &body) const
{
    // The body placeholder is the last one: only "}" follows it. An id that
    // happens to contain "%s" is left alone.
    std::string result = selectorText;
    // A default-built rule has an empty bodyFormat. Searching for an empty string would match at
    // the end and return the body with no selector around it.
    const size_t at = bodyFormat.empty() ? std::string::npos : result.rfind(bodyFormat);
    if (at != std::string::npos)
        result.replace(at, bodyFormat.size(), body);
    return result;
}

std::string StyleRule::text() const
{
    if (properties.empty())
        return std::string();
    return filled(m_formatter.listText(properties));
}

std::string StyleRule::text(const StyleProperty &property) const
{
    return filled(m_formatter.propertyText(property));
}

std::string StyleRule::text(const std::string &body) const
{
    return filled(body);
}
