#pragma once

#include <QString>

// Settings of the update check.
//
// The update service's address and its application key live in
// "<data folder>/settings.ini" under "update/url" and "update/app_key"; the
// defaults below are placeholders of this project, and a deployment sets its
// own values there. The address must be https: the check and the download
// refuse anything else. The key is sent to the service only and never logged.
//
// The version the user chose to skip is "Update/SkipVersionNumber" in
// "Vexora.ini" of the roaming application data folder (on Linux the same
// folder as the data folder; the keys do not clash).

QString readUpdateAddress();
QString readUpdateAppKey();

// "<roaming application data folder>/Vexora.ini".
QString skipVersionIniPath();

// The stored skip version; 0 when none is stored.
int readSkipVersionNumber();
void writeSkipVersionNumber(int version);
