#pragma once

#include <QByteArray>
#include <QString>

// Reading the small text files and links of /sys and /proc.
namespace plat::linux_files {

// The first 4 KB of a file, trimmed; empty when it cannot be read.
QByteArray readSmallFile(const QString &path);

// The last name of a link's target (a "driver" link points into the
// driver's own folder, whose name is the driver's); empty for no link.
QString linkTargetName(const QString &path);

} // namespace plat::linux_files
