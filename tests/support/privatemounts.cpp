#include "tests/support/privatemounts.h"

#include <QFile>

#include <cerrno>
#include <climits>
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

// The thread's working folder as a path inside its root; empty where that
// cannot be said (a folder outside the root).
QByteArray folderInRoot()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) && buffer[0] == '/' ? QByteArray(buffer) : QByteArray();
}

bool sameFolder(int a, int b)
{
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct RootBind {
    int bind = -1; // the bind's root, the thread's root now
    int plainRoot = -1; // the root and folder the thread had before
    int plainCwd = -1;
};

// For a thread whose "/" is no mount point (a build root entered with
// chroot, where naming "/" in mount(2) is refused): steps to the root of its
// mount namespace, where it is one, gives every mount there the propagation
// type, and returns into the thread's root and working folder, which are
// this namespace's copies of the ones it ran in, opened here. With `bind`,
// the thread's root is then bound onto itself (all mounts are private by
// then, so the bind reaches no other namespace) and the thread returns into
// the bind instead, where "/" is a mount point.
QString propagateFromNamespaceRoot(unsigned long type, RootBind *bind)
{
    const QByteArray folder = folderInRoot();
    const Fd ns(::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC));
    const Fd root(openFolder("/"));
    const Fd cwd(openFolder("."));
    if (ns.get() < 0 || root.get() < 0 || cwd.get() < 0)
        return failure("opening the root in the mount namespace");
    if (::setns(ns.get(), CLONE_NEWNS) != 0)
        return failure("entering the mount namespace's root");
    // Outside the thread's root from here until it returns.
    QString error;
    if (::mount(nullptr, "/", nullptr, MS_REC | type, nullptr) != 0)
        error = failure("changing the propagation of the mounts");
    if (error.isEmpty() && bind) {
        // The root's path seen from here, bound onto itself; entering it by
        // that path lands on the bind, which must be the same folder.
        char path[PATH_MAX];
        const QByteArray link = "/proc/thread-self/fd/" + QByteArray::number(root.get());
        const ssize_t length = ::readlink(link.constData(), path, sizeof path - 1);
        if (length <= 0 || path[0] != '/')
            return failure("finding the root's path in the mount namespace");
        path[length] = '\0';
        if (::mount(path, path, nullptr, MS_BIND | MS_REC, nullptr) != 0) {
            error = failure("binding the root onto itself");
        } else if (::chdir(path) == 0 && sameFolder(Fd(openFolder(".")).get(), root.get()) && ::chroot(".") == 0) {
            bind->bind = openFolder("/");
            bind->plainRoot = ::fcntl(root.get(), F_DUPFD_CLOEXEC, 0);
            bind->plainCwd = ::fcntl(cwd.get(), F_DUPFD_CLOEXEC, 0);
            // The working folder within the bind, so that relative paths see
            // its mounts too; the old one where it has no path inside.
            if ((folder.isEmpty() || ::chdir(folder.constData()) != 0) && ::fchdir(cwd.get()) != 0)
                cannotReturn("returning to the folder in the new mount namespace");
            if (bind->bind < 0 || bind->plainRoot < 0 || bind->plainCwd < 0)
                return failure("keeping the roots in the new mount namespace");
            return {};
        } else {
            error = failure("entering the root bound onto itself");
            ::umount2(path, MNT_DETACH);
        }
    }
    if (::fchdir(root.get()) != 0 || ::chroot(".") != 0 || ::fchdir(cwd.get()) != 0)
        cannotReturn("returning to the root in the mount namespace");
    return error;
}

} // namespace

QString setPropagationOfAllMounts(unsigned long type)
{
    if (::mount(nullptr, "/", nullptr, MS_REC | type, nullptr) == 0)
        return {};
    if (errno != EINVAL)
        return failure("changing the propagation of /");
    return propagateFromNamespaceRoot(type, nullptr);
}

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
            if (m_boundRoot >= 0) {
                // Back into the root it had here, then the bind goes.
                if (::fchdir(m_plainRoot) != 0 || ::chroot(".") != 0 || ::fchdir(m_plainCwd) != 0)
                    cannotReturn("returning to the root in the private mount namespace");
                const QByteArray bind = "/proc/thread-self/fd/" + QByteArray::number(m_boundRoot);
                if (::umount2(bind.constData(), MNT_DETACH) != 0)
                    std::fprintf(stderr, "PrivateMounts: unmounting the root bound onto itself: %s\n",
                                 std::strerror(errno));
            }
        }
    }
    for (int fd : {m_savedNs, m_savedRoot, m_savedCwd, m_plainRoot, m_plainCwd, m_boundRoot}) {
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
    // mounted here reaches the namespace we came from. Where "/" is no
    // mount point (a build root entered with chroot), that is done from the
    // namespace's own root, and the thread returns into its root bound onto
    // itself. (Binding it before the mounts are private would be a mount in
    // a tree that may still be shared with the namespace we came from.)
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (errno != EINVAL)
            return failure("making / private");
        RootBind bind;
        const QString error = propagateFromNamespaceRoot(MS_PRIVATE, &bind);
        m_boundRoot = bind.bind;
        m_plainRoot = bind.plainRoot;
        m_plainCwd = bind.plainCwd;
        if (!error.isEmpty())
            return error;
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
