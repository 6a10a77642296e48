/*
 * Builds the paths of both settings files from Qt's data location on each call, creating nothing.
 */
#include "core/datafolder.h"

#include <QStandardPaths>

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

QString settingsIniPath()
{
    return dataFolder() + QStringLiteral("/settings.ini");
}

QString vexoraIniPath()
{
    return dataFolder() + QStringLiteral("/Vexora.ini");
}
