#pragma once

#include <QString>

// Copying the separately installed helper programs out of the resources.
// Nothing in the program calls these; the resources carry none of the two
// helpers, so both copies report failure in the log.

// "<data folder>/driver/", created (one level) when missing.
QString driverFolder();

// Copies ":/res/exe/<name>" into the driver folder when the target is
// missing or force is set. The copy is made owner-writable and readable and
// executable for everybody (0755): a program file that others could write
// would let another local user replace it. Returns 0.
int copyFileToLocal(const QString &name, bool force);

// Records the driver folder and copies "VDisplayDriverInstall.exe" and
// "RemoteControlService.exe". Returns 0.
int installHelperPrograms();
