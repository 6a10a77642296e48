/*
 * Turns a line of JSON from a control client into a list of commands to run, and turns replies
 * back into lines. parseApiCommandLine() looks up each known name in the parsed object and returns
 * the matches as positions in apiCommandNames(), which double as ApiCommand values. The handlers
 * that run later read their arguments from the same map through hasParameter() and
 * flagParameter(). Nothing is kept between calls except the constant name list.
 */
#include "api/apicommands.h"

#include "core/hasipaddress.h"
#include "core/networkjson.h"

#include <QJsonDocument>
#include <QJsonParseError>

const QStringList &apiCommandNames()
{
    // The position of a name is its ApiCommand value, so this list and the enum must keep the same
    // order and length; a name inserted in one alone makes later commands run the wrong handler.
    static const QStringList names = {
        QStringLiteral("startShareScreen"),
        QStringLiteral("stopShareScreen"),
        QStringLiteral("startDEDerivo"),
        QStringLiteral("stopDEDerivo"),
        QStringLiteral("stopRunning"),
        QStringLiteral("getShareScreenState"),
        QStringLiteral("setShareScreenTouchable"),
        QStringLiteral("setDEDerivoTitle"),
        QStringLiteral("setDEDerivoIcon"),
        QStringLiteral("getDeviceList"),
        QStringLiteral("connectDevice"),
        QStringLiteral("disconnectDevice"),
        QStringLiteral("checkPassword"),
        QStringLiteral("startControlServer"),
        QStringLiteral("stopControlServer"),
        QStringLiteral("controlServerRequestCast"),
        QStringLiteral("setShareScreenVolume"),
        QStringLiteral("pauseShareScreen"),
        QStringLiteral("resumeShareScreen"),
        QStringLiteral("setClientName"),
        QStringLiteral("getClientName"),
        QStringLiteral("controlServerCancelFullScreen"),
    };
    return names;
}

bool hasParameter(const QVariantMap &parameters, const QString &key)
{
    const auto it = parameters.constFind(key);
    return it != parameters.constEnd() && !it->isNull();
}

bool flagParameter(const QVariantMap &parameters, const QString &key, bool *flag)
{
    if (!hasParameter(parameters, key))
        return false;
    const QVariant value = parameters.value(key);
    switch (value.userType()) {
    case QMetaType::Bool:
        *flag = value.toBool();
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // All number types meet in one double test: 1 and 1.0 mean true, 0 means false, and 0.5 or
        // 2 is refused before *flag is written.
        const double number = value.toDouble();
        if (number != 0 && number != 1)
            return false;
        *flag = number == 1;
        return true;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text == QLatin1String("1") || text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
            *flag = true;
            return true;
        }
        if (text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
            *flag = false;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

ApiCommandLine parseApiCommandLine(const QByteArray &line)
{
    ApiCommandLine result;
    // The line comes from a socket: read it as every other peer's JSON is,
    // so a peer repeating keys cannot make the parser leak.
    QJsonParseError error;
    const QJsonDocument document = networkjson::parse(line, &error);
    if (error.error != QJsonParseError::NoError) {
        result.status = ApiCommandLine::ParseError;
        result.parseError = int(error.error);
        return result;
    }
    if (!document.isObject()) {
        result.status = ApiCommandLine::NotObject;
        return result;
    }
    result.object = document.object();
    result.parameters = document.toVariant().toMap();
    const QStringList &names = apiCommandNames();
    // The list is walked, not the object, so key order in the line has no effect:
    // {"getClientName":1,"startShareScreen":1} gives 0, then 20.
    for (int i = 0; i < names.size(); ++i) {
        if (hasParameter(result.parameters, names.at(i)))
            result.commands.append(i);
    }
    return result;
}

QByteArray apiLineForLog(const QJsonObject &object)
{
    QJsonObject shown = object;
    const QString hidden = QStringLiteral("***");
    for (const QString &key : {QStringLiteral("password"), QStringLiteral("pincode")}) {
        if (shown.contains(key))
            shown.insert(key, hidden);
    }
    // "connectDevice" takes its PIN or code in "IP" as well.
    const QJsonValue ip = shown.value(QStringLiteral("IP"));
    // Anything but a string holding an address is hidden, so a PIN sent as a number is masked too.
    if (!ip.isUndefined() && !(ip.isString() && hasIPAddress(ip.toString())))
        shown.insert(QStringLiteral("IP"), hidden);
    return QJsonDocument(shown).toJson(QJsonDocument::Compact);
}

QByteArray apiReplyLine(const QJsonObject &reply)
{
    QByteArray line = QJsonDocument(reply).toJson(QJsonDocument::Indented);
    // Line feeds inside JSON strings are escaped, so this removes layout only and leaves the reply
    // on one line.
    line.replace('\n', QByteArray());
    line.append('\n');
    return line;
}
