/*
 * Passes a shown flag and picture frames between processes through small files in the instance
 * directory. The publisher replaces a block under an exclusive lock with writeBlock(); readers
 * take a shared lock for as long as their BlockReader lives, so they do not see a half-written
 * block while its writer is at work. A flag block starts with a 32-bit number, and a frame block
 * with a 32-bit byte count followed by that many bytes.
 */
#include "platform/securedesktop.h"

#include "platform/instance.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// An open block, locked for reading; closed (and so unlocked) with it.
class BlockReader {
public:
    // Any failure leaves m_fd at -1, which callers test with isOpen(). The lock call waits while a
    // publisher is writing.
    explicit BlockReader(const QString &key)
    {
        const QString path = SecureDesktopFrames::blockPath(key);
        if (path.isEmpty())
            return;
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0)
            return;
        struct stat st {};
        // Only this user's own file, which nobody else may change.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 022) != 0
            || ::flock(m_fd, LOCK_SH) != 0) {
            close();
        }
    }
    ~BlockReader() { close(); }
    BlockReader(const BlockReader &) = delete;
    BlockReader &operator=(const BlockReader &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The size under the lock: the publisher may have changed it meanwhile.
    qint64 size() const
    {
        struct stat st {};
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
    }
    // pread() may deliver less than asked, so it repeats until the length is reached. Reaching the
    // end of the file first is a failure.
    bool read(qint64 offset, void *data, qint64 length) const
    {
        char *out = static_cast<char *>(data);
        while (length > 0) {
            const ssize_t n = ::pread(m_fd, out, size_t(length), off_t(offset));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out += n;
            offset += n;
            length -= n;
        }
        return true;
    }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
};

} // namespace

SecureDesktopFrames::SecureDesktopFrames(const QString &flagKey, const QString &frameKey)
    : m_flagKey(flagKey), m_frameKey(frameKey)
{
}

QString SecureDesktopFrames::blockPath(const QString &key)
{
    // A slash would let the key lead out of the instance directory.
    if (key.isEmpty() || key.contains(QLatin1Char('/')))
        return {};
    return instancePath(key + QStringLiteral(".block"));
}

bool SecureDesktopFrames::isShown() const
{
    const BlockReader flag(m_flagKey);
    qint32 value = 0;
    return flag.isOpen() && flag.size() >= qint64(sizeof value) && flag.read(0, &value, sizeof value) && value == 1;
}

bool SecureDesktopFrames::readFrame(uchar *dst, int byteCount) const
{
    if (!dst || byteCount <= 0)
        return false;
    // One reader serves both reads, so count and pixels come from the same publication.
    const BlockReader frame(m_frameKey);
    qint32 count = 0;
    if (!frame.isOpen() || frame.size() < qint64(sizeof count) || !frame.read(0, &count, sizeof count))
        return false;
    // The count is the publisher's word; the block's real size decides.
    if (count != byteCount || frame.size() < qint64(sizeof count) + count)
        return false;
    return frame.read(sizeof count, dst, count);
}

bool SecureDesktopFrames::writeBlock(const QString &key, const QByteArray &data)
{
    const QString path = blockPath(key);
    if (path.isEmpty())
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // The file is emptied only once the lock is held; O_TRUNC in open() would clear it under a
    // reader. fchmod() is needed because the mode given to open() applies only to a new file.
    bool ok = ::fchmod(fd, 0600) == 0 && ::flock(fd, LOCK_EX) == 0 && ::ftruncate(fd, 0) == 0;
    qint64 done = 0;
    while (ok && done < data.size()) {
        const ssize_t n = ::pwrite(fd, data.constData() + done, size_t(data.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, otherwise the loop would not end.
        ok = n > 0;
        done += ok ? n : 0;
    }
    ::close(fd);
    return ok;
}

// A reader that already has the block open can finish with it; only the name disappears.
void SecureDesktopFrames::removeBlock(const QString &key)
{
    const QString path = blockPath(key);
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

} // namespace plat
