#pragma once

#include <QString>
#include <QStringList>

// Background services of this computer, as far as a program of the user can
// tell: a service counts as installed when a systemd unit file "<name>.service"
// exists, and as running while a process of that name runs. Service names
// are compared without regard to letter case, as service names are where the
// program was designed.
namespace plat::service {

// The folders systemd reads unit files from, the system's and the user's,
// in systemd's order of precedence.
QStringList unitDirectories();

// True when one of the folders holds "<name>.service" (a unit masked by a
// link to /dev/null does not count). A name with a '/' or a NUL, or an empty
// one, is never installed.
bool isInstalled(const QString &name, const QStringList &unitDirs = unitDirectories());

// True while a process whose executable file name is `name` runs.
bool isRunning(const QString &name, const QString &procRoot = QStringLiteral("/proc"));

} // namespace plat::service
