#include "tests/support/privatemounts.h"

#include <QFile>

#include <cerrno>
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

} // namespace

PrivateMounts::PrivateMounts()
{
    m_error = enter();
}

PrivateMounts::~PrivateMounts()
{
    // Leaving drops the last user of the private namespace, which unmounts
    // everything mounted here. Joining a mount namespace moves the thread to
    // its root, so the working folder is restored too.
    if (m_entered && ::setns(m_savedNs, CLONE_NEWNS) == 0)
        (void)::fchdir(m_savedCwd);
    if (m_savedNs >= 0)
        ::close(m_savedNs);
    if (m_savedCwd >= 0)
        ::close(m_savedCwd);
}

QString PrivateMounts::enter()
{
    m_savedNs = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
    m_savedCwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_savedNs < 0 || m_savedCwd < 0)
        return failure("remembering the mount namespace");
    if (::unshare(CLONE_NEWNS) != 0)
        return failure("unshare(CLONE_NEWNS)");
    m_entered = true;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return failure("making / private");
    if (::mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return failure("mounting sysfs");
    if (::mkdir("/run/netns", 0755) != 0 && errno != EEXIST)
        return failure("creating /run/netns");
    if (::mount("tmpfs", "/run/netns", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755") != 0)
        return failure("mounting a tmpfs on /run/netns");
    return {};
}

QString PrivateMounts::bindOver(const QString &source, const QString &target)
{
    if (!m_error.isEmpty())
        return m_error;
    if (::mount(QFile::encodeName(source).constData(), QFile::encodeName(target).constData(), nullptr, MS_BIND,
                nullptr)
        != 0)
        return failure("bind-mounting");
    return {};
}

} // namespace testenv
