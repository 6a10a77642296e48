/*
 * Stores the given path under a fixed group in the settings INI file; QSettings saves the change
 * at the latest when it is destroyed on return.
 */
#include "core/writeapppathtoregistry.h"

#include "core/datafolder.h"

#include <QSettings>

QString registryIniPath()
{
    return settingsIniPath();
}

QString registryGroup()
{
    return QStringLiteral("Vexora");
}

void writeAppPathToRegistry(const QString &path)
{
    QSettings settings(registryIniPath(), QSettings::IniFormat);
    settings.beginGroup(registryGroup());
    settings.setValue(QStringLiteral("path"), path);
    settings.endGroup();
}
