#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QVariantMap>

// The command language of the local control API: one JSON object per line;
// every key that names a command and has a value other than null runs that
// command, in the order of apiCommandNames(), with the whole object as the
// parameters.

enum ApiCommand {
    CmdStartShareScreen,
    CmdStopShareScreen,
    CmdStartDEDerivo,
    CmdStopDEDerivo,
    CmdStopRunning,
    CmdGetShareScreenState,
    CmdSetShareScreenTouchable,
    CmdSetDEDerivoTitle,
    CmdSetDEDerivoIcon,
    CmdGetDeviceList,
    CmdConnectDevice,
    CmdDisconnectDevice,
    CmdCheckPassword,
    CmdStartControlServer,
    CmdStopControlServer,
    CmdControlServerRequestCast,
    CmdSetShareScreenVolume,
    CmdPauseShareScreen,
    CmdResumeShareScreen,
    CmdSetClientName,
    CmdGetClientName,
    CmdControlServerCancelFullScreen,
    ApiCommandCount
};

// The 22 command names, in dispatch order.
const QStringList &apiCommandNames();

// One line, read.
struct ApiCommandLine {
    enum Status { Ok, ParseError, NotObject };
    Status status = Ok;
    int parseError = 0;          // QJsonParseError::ParseError when status is ParseError
    QVariantMap parameters;      // the whole object
    QList<int> commands;         // ApiCommand values, in dispatch order
    QJsonObject object;
};

ApiCommandLine parseApiCommandLine(const QByteArray &line);

// A parameter counts as present when its key is there with a value other
// than null.
bool hasParameter(const QVariantMap &parameters, const QString &key);

// A flag parameter: a JSON boolean, the number 0 or 1, or the text "true",
// "false", "1" or "0" (letter case aside), which callers that cannot send a
// boolean send. True when the parameter is one of these, with its meaning in
// *flag; false for anything else ("no", "", 2, a list...), *flag untouched.
bool flagParameter(const QVariantMap &parameters, const QString &key, bool *flag);

// The line as it may be logged: the values of "password" and "pincode", and
// an "IP" that holds a code rather than an address, are replaced by "***".
QByteArray apiLineForLog(const QJsonObject &object);

// A reply as sent: the indented JSON form with every line feed removed, and
// one line feed at the end.
QByteArray apiReplyLine(const QJsonObject &reply);
