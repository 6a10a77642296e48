#include "tests/support/privatemounts.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

namespace {

QString failure(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The thread is outside the root it ran in and cannot get back: every later
// path it opened would be the host's, so nothing may run on.
[[noreturn]] void cannotReturn(const char *what)
{
    std::fprintf(stderr, "PrivateMounts: %s: %s; stopping rather than going on outside the root\n", what,
                 std::strerror(errno));
    std::abort();
}

int openFolder(const char *path)
{
    return ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

PrivateMounts::PrivateMounts()
{
    m_error = enter();
}

PrivateMounts::~PrivateMounts()
{
    // Leaving drops the last user of the private namespace, which unmounts
    // everything mounted here. Joining a mount namespace moves the thread to
    // that namespace's root, which is not the root the thread ran in where
    // that was a folder entered with chroot: the saved root is taken up
    // again, then the saved working folder.
    if (m_entered) {
        if (::setns(m_savedNs, CLONE_NEWNS) == 0) {
            if (::fchdir(m_savedRoot) != 0 || ::chroot(".") != 0 || ::fchdir(m_savedCwd) != 0)
                cannotReturn("returning to the root and folder");
        } else {
            // Refused while a thread that this one started meanwhile shares
            // its root and folder (a library's worker thread, say). The
            // thread stays in the private namespace, in its own root, and
            // takes away what was mounted here, so that it sees what it saw
            // before.
            std::fprintf(stderr, "PrivateMounts: returning to the mount namespace: %s; unmounting instead\n",
                         std::strerror(errno));
            for (auto it = m_mounts.crbegin(); it != m_mounts.crend(); ++it)
                ::umount2(it->constData(), MNT_DETACH);
        }
    }
    for (int fd : {m_savedNs, m_savedRoot, m_savedCwd}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString PrivateMounts::enter()
{
    m_savedNs = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    m_savedRoot = openFolder("/");
    m_savedCwd = openFolder(".");
    if (m_savedNs < 0 || m_savedRoot < 0 || m_savedCwd < 0)
        return failure("remembering the mount namespace, root and folder");
    if (::unshare(CLONE_NEWNS) != 0)
        return failure("unshare(CLONE_NEWNS)");
    m_entered = true;

    // Every mount of the new namespace becomes private, so that nothing
    // mounted here reaches the namespace we came from. That names the whole
    // tree from its root. Where "/" is no mount point (a build root entered
    // with chroot), the thread steps to the namespace's own root for it and
    // back into its root and folder at once: these are the namespace's
    // copies of the ones it ran in, opened after the unshare. (Binding the
    // root onto itself instead would be a mount in a tree that may still be
    // shared with the namespace we came from, so the bind would reach it.)
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (errno != EINVAL)
            return failure("making / private");
        const Fd ns(::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC));
        const Fd root(openFolder("/"));
        const Fd cwd(openFolder("."));
        if (ns.get() < 0 || root.get() < 0 || cwd.get() < 0)
            return failure("opening the root in the new mount namespace");
        if (::setns(ns.get(), CLONE_NEWNS) != 0)
            return failure("entering the new mount namespace's root");
        const bool madePrivate = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const int error = errno;
        if (::fchdir(root.get()) != 0 || ::chroot(".") != 0 || ::fchdir(cwd.get()) != 0)
            cannotReturn("returning to the root in the new mount namespace");
        if (!madePrivate) {
            errno = error;
            return failure("making the mounts private");
        }
    }
    if (::mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return failure("mounting sysfs");
    m_mounts.append("/sys");
    if (::mkdir("/run/netns", 0755) != 0 && errno != EEXIST)
        return failure("creating /run/netns");
    if (::mount("tmpfs", "/run/netns", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755") != 0)
        return failure("mounting a tmpfs on /run/netns");
    m_mounts.append("/run/netns");
    return {};
}

QString PrivateMounts::bindOver(const QString &source, const QString &target)
{
    if (!m_error.isEmpty())
        return m_error;
    const QByteArray path = QFile::encodeName(target);
    if (::mount(QFile::encodeName(source).constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0)
        return failure("bind-mounting");
    m_mounts.append(path);
    return {};
}

} // namespace testenv
