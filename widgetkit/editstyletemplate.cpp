/*
 * Turns a style sheet into a template with numbered markers and remembers the original numbers.
 * All the work is in the constructor, which stops early when a wanted declaration is absent.
 */
#include "widgetkit/editstyletemplate.h"

#include "widgetkit/styleformatter.h"

#include <QRegularExpression>
#include <QStringList>

namespace {
QString firstPartContaining(const QString &text, const QString &word)
{
    const QStringList parts = text.split(QLatin1Char(';'));
    for (const QString &part : parts) {
        if (part.contains(word))
            return part;
    }
    // Null, not merely empty, tells the constructor that no part matched.
    return QString();
}
} // namespace

EditStyleTemplate::EditStyleTemplate(const QString &styleSheet, bool withRadius)
{
    const QString sizePart = firstPartContaining(styleSheet, QStringLiteral("font-size"));
    if (sizePart.isNull())
        return;
    m_hasTemplate = true;
    m_baseFontSize = leftoverNumber(sizePart, QStringLiteral("font-size: "), QStringLiteral("px"));
    static const QRegularExpression sizeExpr(QStringLiteral("font-size: ?\\d+px"));
    // Both "font-size:14px" and "font-size: 14px" become "font-size: %1px", at every place they
    // occur.
    m_text = QString(styleSheet).replace(sizeExpr, QStringLiteral("font-size: %1px"));

    // When no radius is asked for, its declaration stays as written and baseRadius() stays 0.
    if (!withRadius)
        return;
    const QString radiusPart = firstPartContaining(m_text, QStringLiteral("border-radius"));
    if (radiusPart.isNull())
        return;
    m_baseRadius = leftoverNumber(radiusPart, QStringLiteral("border-radius:"), QStringLiteral("px"));
    static const QRegularExpression radiusExpr(QStringLiteral("border-radius: ?\\d+px"));
    m_text.replace(radiusExpr, QStringLiteral("border-radius:%2px"));
}
