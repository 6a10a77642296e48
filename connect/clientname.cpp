#include "connect/clientname.h"

#include "app/datafolder.h"

#include <QSettings>

QString readVexoraClientName()
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    // Text that is not written as escapes is UTF-8 (a file edited by hand).
    settings.setIniCodec("UTF-8");
    return settings.value(QStringLiteral("client_name")).toString();
}
