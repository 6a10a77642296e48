#pragma once

#include <QString>

namespace plat {

// The per-user folder for the program's lock files and local sockets:
// "$XDG_RUNTIME_DIR/tavelo", or "/tmp/tavelo-<uid>" when there is no runtime
// folder. It is created with mode 0700 and used only when it is a real
// directory owned by this user that nobody else can enter; otherwise the
// result is empty. Another local user can then neither squat a socket name
// nor read what the program's processes send each other.
QString instanceDir();

// "<instanceDir>/<name>", or empty when there is no instance folder.
QString instancePath(const QString &name);

// Writes bytes to a connected local socket at once: never waits for room,
// raises no SIGPIPE when the peer has gone, and leaves the descriptor's
// owner (a QLocalSocket) unaware, so a failed write cannot end the reading
// of what the peer sent. True when every byte was taken.
bool writeNow(qintptr socket, const char *data, int size);

// A file used as a cross-process lock with flock(). The kernel drops the
// lock when the last descriptor goes, so a process that crashes or is
// killed never leaves a lock behind. The descriptor is close-on-exec.
class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    // Opens (creating it owner-only) the file at path. A symbolic link is refused.
    bool open(const QString &path);
    bool isOpen() const { return m_fd >= 0; }
    void close();

    // Exclusive lock without waiting; false when another descriptor holds one.
    bool tryLock();
    // Shared lock without waiting; false only when another descriptor holds
    // an exclusive one. Looking at a lock this way never makes another
    // looker believe it is held.
    bool tryLockShared();
    // Exclusive or shared lock, waiting for it.
    bool lock();
    bool lockShared();
    bool unlock();

    // Reads size bytes at offset; bytes past the end of the file read as zero.
    bool read(qint64 offset, void *data, int size) const;
    bool write(qint64 offset, const void *data, int size);

private:
    int m_fd = -1;
};

} // namespace plat
