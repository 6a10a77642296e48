#pragma once

#include <QString>

// The program's writable data folder (Qt's DataLocation for the application
// name "TaveloClient"): the log, "settings.ini", "Vexora.ini", crash dumps.
QString dataFolder();

// "<data folder>/settings.ini" and "<data folder>/Vexora.ini".
QString settingsIniPath();
QString vexoraIniPath();
