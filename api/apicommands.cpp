#include "api/apicommands.h"

#include "core/hasipaddress.h"
#include "core/networkjson.h"

#include <QJsonDocument>
#include <QJsonParseError>

const QStringList &apiCommandNames()
{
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
    if (!ip.isUndefined() && !(ip.isString() && hasIPAddress(ip.toString())))
        shown.insert(QStringLiteral("IP"), hidden);
    return QJsonDocument(shown).toJson(QJsonDocument::Compact);
}

QByteArray apiReplyLine(const QJsonObject &reply)
{
    QByteArray line = QJsonDocument(reply).toJson(QJsonDocument::Indented);
    line.replace('\n', QByteArray());
    line.append('\n');
    return line;
}
