#pragma once

#include <QString>

namespace plat::proc {

// The name of a running process as the kernel keeps it (/proc/<pid>/comm,
// at most 15 characters), else the file name of its executable; empty when
// the process does not exist or cannot be read. procRoot lets tests point
// at a fake process table.
QString processName(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

} // namespace plat::proc
