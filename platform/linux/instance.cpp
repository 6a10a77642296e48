/*
 * Gives each user an owner-only directory for files shared between running instances, file locks
 * on top of it, and a socket send that does not wait. instancePath() builds a file path inside
 * instanceDir(), and an empty path travels on as failure: LockFile::open() refuses it. A LockFile
 * must be opened before it can lock, read or write; until then those calls return false. Its one
 * piece of state is the descriptor, and closing that also gives up the lock.
 */
#include "platform/instance.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Creates dir (one level) owner-only when missing and checks that it is a
// directory, not a link, owned by this user and closed to everybody else.
bool makePrivateDir(const QByteArray &dir)
{
    // An existing entry is accepted here because the checks below decide whether it is usable.
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("plat::instanceDir: cannot create %s: %s", dir.constData(), std::strerror(errno));
        return false;
    }
    // lstat() does not follow a link, so a link to a directory fails S_ISDIR. Ownership is settled
    // before the chmod.
    struct stat st {};
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        qWarning("plat::instanceDir: %s is not a directory of this user", dir.constData());
        return false;
    }
    // Mode 0755 leaves 055 after the mask and is tightened; 0700 leaves 0 and is kept.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.constData(), 0700) != 0) {
        qWarning("plat::instanceDir: cannot make %s private", dir.constData());
        return false;
    }
    return true;
}

} // namespace

QString instanceDir()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        struct stat st {};
        if (::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
            const QByteArray dir = runtime + "/tavelo";
            if (makePrivateDir(dir))
                return QFile::decodeName(dir);
        }
    }
    // Reached when the runtime directory is unset, unsuitable or fails the private check. User
    // 1000 gets /tmp/tavelo-1000.
    const QByteArray dir = "/tmp/tavelo-" + QByteArray::number(::getuid());
    if (makePrivateDir(dir))
        return QFile::decodeName(dir);
    return {};
}

QString instancePath(const QString &name)
{
    const QString dir = instanceDir();
    if (dir.isEmpty())
        return {};
    return dir + QLatin1Char('/') + name;
}

// Succeeds only when the whole buffer is taken at once. A false result may still mean that part of
// it was sent. MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
bool writeNow(qintptr socket, const char *data, int size)
{
    if (socket < 0 || size < 0)
        return false;
    ssize_t n;
    do {
        n = ::send(int(socket), data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    return n == ssize_t(size);
}

LockFile::~LockFile()
{
    close();
}

bool LockFile::open(const QString &path)
{
    close();
    if (path.isEmpty())
        return false;
    // There is no O_TRUNC, so what another instance stored stays readable. O_CLOEXEC matters
    // because a descriptor inherited by a started program would keep the flock alive after this
    // one closes.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_fd < 0) {
        qWarning("plat::LockFile: cannot open %s: %s", qPrintable(path), std::strerror(errno));
        return false;
    }
    return true;
}

void LockFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

static bool flockRetrying(int fd, int op)
{
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

bool LockFile::tryLock()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_EX | LOCK_NB);
}

bool LockFile::tryLockShared()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_SH | LOCK_NB);
}

bool LockFile::lock()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_EX);
}

bool LockFile::lockShared()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_SH);
}

bool LockFile::unlock()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_UN);
}

// Bytes past the end of the file read as zero and still count as success: asking for 8 bytes of a
// 4-byte file gives 4 stored bytes and 4 zeros.
bool LockFile::read(qint64 offset, void *data, int size) const
{
    if (m_fd < 0 || size < 0)
        return false;
    std::memset(data, 0, size_t(size));
    const ssize_t n = ::pread(m_fd, data, size_t(size), off_t(offset));
    return n >= 0;
}

bool LockFile::write(qint64 offset, const void *data, int size)
{
    if (m_fd < 0 || size < 0)
        return false;
    return ::pwrite(m_fd, data, size_t(size), off_t(offset)) == ssize_t(size);
}

} // namespace plat
