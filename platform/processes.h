#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Processes of this computer and the TCP ports they listen on, read from
// /proc. Nothing here starts a shell or another program.
namespace plat {

// One process listening on a TCP port. pid is -1 when the listening socket
// belongs to no process this user may look into (another user's process):
// the port is taken, but by whom cannot be told.
struct PortOwner {
    qint64 pid = -1;
    QString exe; // executable file name without folders; empty when unknown
};

// Every process listening on the TCP port, over IPv4 and IPv6 (any local
// address), in the order the kernel lists the sockets. A socket shared by
// several processes gives one entry per process. procRoot lets tests read a
// fake tree.
QList<PortOwner> tcpListeners(quint16 port, const QString &procRoot = QStringLiteral("/proc"));

// This process's identifier.
qint64 currentProcessId();

// The executable file name of a process (the target of /proc/<pid>/exe
// without its folders, else the first word of its command line without its
// folders); empty when the process is gone or cannot be read.
QString processExeName(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

// The processes whose executable file name is exeName (letter case counts
// unless cs says otherwise), in ascending identifier order, never this process.
QList<qint64> findProcesses(const QString &exeName, const QString &procRoot = QStringLiteral("/proc"),
                            Qt::CaseSensitivity cs = Qt::CaseSensitive);

// The effective user id of a process (the second number of the "Uid:" line
// of /proc/<pid>/status); -1 when the process is gone or cannot be read.
qint64 processEffectiveUid(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

// True when the process runs as root while this process does not: what this
// program cannot look into or act on, the counterpart of an elevated process.
bool isProcessPrivileged(qint64 pid, const QString &procRoot = QStringLiteral("/proc"));

// Asks the process to end (SIGTERM) and waits up to waitMs for it to be
// gone, then kills it (SIGKILL) and waits a little longer. When expectedExe
// is given, the process must still carry that executable name once it has
// been pinned down, so that an identifier taken over by a new process in the
// meantime is left alone. True when the process has ended.
bool terminateProcess(qint64 pid, int waitMs = 2000, const QString &expectedExe = QString());

} // namespace plat
