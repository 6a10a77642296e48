/*
 * Removes the value after "pin:" from text meant for the log and keeps the marker.
 */
#include "core/logprivacy.h"

#include <QRegularExpression>

QString argumentForLog(const QString &argument)
{
    if (argument.startsWith(QLatin1String("pin:"), Qt::CaseInsensitive))
        return argument.left(4);
    return argument;
}

QString withoutPinCodes(const QString &text)
{
    // A value ends before "&&" or at the end of the text: "pin:12&&x" becomes "pin:&&x".
    static const QRegularExpression pin(QStringLiteral("(pin:)(?:(?!&&).)*"),
                                        QRegularExpression::CaseInsensitiveOption
                                            | QRegularExpression::DotMatchesEverythingOption);
    QString result = text;
    return result.replace(pin, QStringLiteral("\\1"));
}
