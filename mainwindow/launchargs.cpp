/*
 * Sorts one argument at a time into the launch request. take tries the address first, so only an
 * argument that names none can set the mode, the shortcut flag or the pin.
 */
#include "mainwindow/launchargs.h"

#include "core/hasipaddress.h"

QString LaunchArgs::addressIn(const QString &argument)
{
    const QLatin1String hostPrefix("host=");
    const QString address = argument.startsWith(hostPrefix) ? argument.mid(hostPrefix.size()) : argument;
    return isIPAddress(address) ? address : QString();
}

bool LaunchArgs::take(const QString &argument)
{
    const QString address = addressIn(argument);
    if (!address.isEmpty()) {
        ipGiven = true;
        ip = address;
        return true;
    }
    const QString lower = argument.toLower();
    if (lower == QLatin1String("dederivo")) {
        mode = DeDerivo;
    } else if (lower == QLatin1String("shareextendscreen")) {
        mode = ShareExtendScreen;
    } else if (lower == QLatin1String("sharescreen")) {
        mode = ShareScreen;
    } else if (lower == QLatin1String("shortcut")) {
        fromShortcut = true;
    } else if (lower.startsWith(QLatin1String("pin:"))) {
        // Cut from the argument itself, not from its lower-case copy, to keep the letter case:
        // "PIN:aB3" gives "aB3".
        const QString rest = argument.mid(argument.indexOf(QLatin1Char(':')) + 1);
        if (!rest.isEmpty())
            pin = rest;
    }
    return false;
}
