/*
 * Finds processes by port or name, reads their owner and ends them, working mostly from the text
 * files and links under a proc root. processIds() supplies the candidates and processExeName() the
 * names for the port and name searches. Processes come and go during a scan, so an unreadable
 * entry is skipped or gives an empty or negative result. terminateProcess() goes from a polite
 * signal to a forced one and waits after each, through a pidfd where the system offers it.
 */
#include "platform/processes.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat {

namespace {

// The inodes of the sockets listening on the port, from one of the kernel's
// TCP tables ("net/tcp" or "net/tcp6"). A line reads
//   sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
// with the address as hexadecimal digits, a colon and the port in hexadecimal.
void listeningInodes(const QString &path, quint16 port, QList<quint64> &inodes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        // The inode is field 9, so a shorter line, such as the empty one after the last newline,
        // is dropped.
        if (fields.size() < 10)
            continue;
        if (fields.at(3) != "0A") // LISTEN
            continue;
        const QByteArray &local = fields.at(1);
        const int colon = local.lastIndexOf(':');
        bool ok = false;
        // For "0100007F:1F90" the part after the colon is 1F90, port 8080.
        const uint localPort = local.mid(colon + 1).toUInt(&ok, 16);
        if (colon < 0 || !ok || localPort != port)
            continue;
        const quint64 inode = fields.at(9).toULongLong(&ok);
        if (ok && inode != 0 && !inodes.contains(inode))
            inodes.append(inode);
    }
}

QList<qint64> processIds(const QString &procRoot)
{
    QList<qint64> pids;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    std::sort(pids.begin(), pids.end());
    return pids;
}

QString baseName(QString path)
{
    // A replaced or removed executable reads as "/path (deleted)".
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(10);
    // Without a slash lastIndexOf() gives -1, so the whole text is kept.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (comm) S ...": the state follows the last ')'; a zombie has ended.
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself contain ')', as in "12 (a) b) S 1". Only the last one is
    // sure to end it, and the state letter follows one space later.
    const int close = text.lastIndexOf(')');
    // Text without ')' means the process vanished between opening and reading.
    return close < 0 || text.mid(close + 2, 1) == "Z" || text.mid(close + 2, 1) == "X";
}

// Waits up to ms for the process to end: on its pidfd when there is one,
// else by looking at /proc every 20 ms.
bool waitGone(int pidfd, qint64 pid, int ms)
{
    const quint32 start = tickCountMs();
    for (;;) {
        // The unsigned subtraction stays right when the tick counter wraps: from 4294967290 to 4
        // it gives 10. The remaining time is computed anew each round, so interrupted polls do not
        // extend the wait.
        const int left = ms - int(tickCountMs() - start);
        if (pidfd >= 0) {
            // A pidfd becomes readable when its process ends. With no time left, poll() still
            // checks once without blocking.
            pollfd p{pidfd, POLLIN, 0};
            const int r = ::poll(&p, 1, left > 0 ? left : 0);
            if (r > 0)
                return true;
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return isGone(pid);
        } else if (isGone(pid)) {
            return true;
        }
        if (left <= 0)
            return pidfd >= 0 ? false : isGone(pid);
        if (pidfd < 0)
            ::usleep(20000);
    }
}

// A pidfd cannot reach a later process with the same number, which kill() can. Both ways return
// nonzero and set errno on failure.
int sendSignal(int pidfd, qint64 pid, int sig)
{
#ifdef SYS_pidfd_send_signal
    if (pidfd >= 0)
        return int(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
#endif
    return ::kill(pid_t(pid), sig);
}

} // namespace

// Works in two steps: the TCP tables give the listening sockets' inodes, then the descriptors of
// each process tell who holds them. A process listening on separate IPv4 and IPv6 sockets is
// listed once for each.
QList<PortOwner> tcpListeners(quint16 port, const QString &procRoot)
{
    QList<quint64> inodes;
    listeningInodes(procRoot + QStringLiteral("/net/tcp"), port, inodes);
    listeningInodes(procRoot + QStringLiteral("/net/tcp6"), port, inodes);
    QList<PortOwner> owners;
    if (inodes.isEmpty())
        return owners;

    // Which process holds which socket: its descriptors link to "socket:[inode]".
    QHash<quint64, QList<qint64>> holders;
    for (qint64 pid : processIds(procRoot)) {
        const QString fdDir = QStringLiteral("%1/%2/fd").arg(procRoot).arg(pid);
        // The link targets are not real paths, and QDir lists such dangling links only with
        // QDir::System.
        const QStringList fds = QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            char buf[64];
            const QByteArray fdPath = QFile::encodeName(fdDir + QLatin1Char('/') + fd);
            const ssize_t n = ::readlink(fdPath.constData(), buf, sizeof buf - 1);
            // The shortest match, "socket:[1]", has ten characters.
            if (n <= 9)
                continue;
            buf[n] = 0;
            const QByteArray text(buf, int(n));
            if (!text.startsWith("socket:[") || !text.endsWith(']'))
                continue;
            bool ok = false;
            // "socket:[12345]" has 14 characters: skip 8, take 14 - 9 = 5. One process may hold
            // the same socket under several descriptors, hence the duplicate test below.
            const quint64 inode = text.mid(8, text.size() - 9).toULongLong(&ok);
            if (ok && inodes.contains(inode) && !holders[inode].contains(pid))
                holders[inode].append(pid);
        }
    }
    for (quint64 inode : inodes) {
        const QList<qint64> pids = holders.value(inode);
        if (pids.isEmpty()) {
            // An owner without details still tells the caller that the port is taken, for example
            // when the holder's descriptors may not be read.
            owners.append(PortOwner{});
            continue;
        }
        for (qint64 pid : pids)
            owners.append(PortOwner{pid, processExeName(pid, procRoot)});
    }
    return owners;
}

qint64 currentProcessId()
{
    return qint64(::getpid());
}

// The exe link of another user's process is often unreadable, so the first argument of the command
// line stands in for it. The result is empty when neither gives a name.
QString processExeName(qint64 pid, const QString &procRoot)
{
    const QString dir = QStringLiteral("%1/%2").arg(procRoot).arg(pid);
    char buf[4096];
    const QByteArray exePath = QFile::encodeName(dir + QStringLiteral("/exe"));
    const ssize_t n = ::readlink(exePath.constData(), buf, sizeof buf - 1);
    if (n > 0)
        return baseName(QFile::decodeName(QByteArray(buf, int(n))));
    QFile cmdline(dir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray first = cmdline.readAll().split('\0').value(0);
    return baseName(QFile::decodeName(first));
}

QList<qint64> findProcesses(const QString &exeName, const QString &procRoot, Qt::CaseSensitivity cs)
{
    QList<qint64> found;
    // Processes whose name cannot be read have an empty name and would all match an empty search.
    if (exeName.isEmpty())
        return found;
    const qint64 self = currentProcessId();
    for (qint64 pid : processIds(procRoot)) {
        if (pid != self && processExeName(pid, procRoot).compare(exeName, cs) == 0)
            found.append(pid);
    }
    return found;
}

qint64 processEffectiveUid(qint64 pid, const QString &procRoot)
{
    if (pid <= 0)
        return -1;
    QFile status(QStringLiteral("%1/%2/status").arg(procRoot).arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "Uid:\t<real>\t<effective>\t<saved>\t<filesystem>"
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // "Uid:\t1000\t0\t0\t0" becomes "1000 0 0 0", and index 1 is the effective user, here 0.
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qint64 uid = ids.size() >= 2 ? ids.at(1).toLongLong(&ok) : -1;
        return ok && uid >= 0 ? uid : -1;
    }
    return -1;
}

// True only for a root process seen from a program that is not root. An unknown owner, -1, counts
// as not privileged.
bool isProcessPrivileged(qint64 pid, const QString &procRoot)
{
    return ::geteuid() != 0 && processEffectiveUid(pid, procRoot) == 0;
}

// Returns true when the process is gone, including when it had already ended, and false when it is
// refused or still there. It blocks for up to waitMs, plus 500 ms after a SIGKILL.
bool terminateProcess(qint64 pid, int waitMs, const QString &expectedExe)
{
    if (pid <= 0 || pid == currentProcessId())
        return false;
    int pidfd = -1;
#ifdef SYS_pidfd_open
    // Must come before the name check, or the number could pass to another process in between.
    // Failures other than ESRCH leave pidfd negative, and the plain process number is used from
    // there on.
    pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd < 0 && errno == ESRCH)
        return true;
#endif
    // With the process pinned by its pidfd, its name tells whether the
    // identifier still belongs to the process that was looked up.
    if (!expectedExe.isEmpty() && processExeName(pid) != expectedExe) {
        if (pidfd >= 0)
            ::close(pidfd);
        return false;
    }
    bool gone = false;
    if (sendSignal(pidfd, pid, SIGTERM) != 0) {
        // ESRCH means it ended before the signal arrived, which is the wanted outcome.
        gone = errno == ESRCH;
    } else {
        gone = waitGone(pidfd, pid, waitMs);
        if (!gone && sendSignal(pidfd, pid, SIGKILL) == 0)
            gone = waitGone(pidfd, pid, 500);
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return gone;
}

} // namespace plat
