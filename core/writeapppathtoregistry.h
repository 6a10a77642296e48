#pragma once

#include <QString>

// The settings that stand in for the registry key
// "HKEY_CURRENT_USER\Software\Vexora": the group "Vexora" of
// "<data folder>/settings.ini".
QString registryIniPath();
QString registryGroup();

// Writes the value "path" (a folder path ending in "/"). Nothing reads it back.
void writeAppPathToRegistry(const QString &path);
