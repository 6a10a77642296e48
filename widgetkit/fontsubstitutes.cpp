/*
 * Registers a fallback list for each of two family names.
 */
#include "widgetkit/fontsubstitutes.h"

#include <QFont>
#include <QStringList>

void installFontSubstitutes()
{
    const QStringList substitutes{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                  QStringLiteral("DejaVu Sans")};
    for (const QString &family : {QStringLiteral("Microsoft YaHei"), QString::fromUtf8("微软雅黑")}) {
        // insertSubstitutions() appends, so a family that already has substitutes is left as it
        // is.
        if (QFont::substitutes(family).isEmpty())
            QFont::insertSubstitutions(family, substitutes);
    }
}
