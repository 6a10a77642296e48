#pragma once

#include <QString>

// The program's version, set once by the build from the project version.
namespace version {

// The version name, e.g. "2.0.627".
QString name();
// The update service's version number for this name, e.g. 421.
int number();

} // namespace version
