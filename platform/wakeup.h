#pragma once

namespace plat {

// Wakes a thread that waits for something (a screen change, a frame) from
// another thread. A wake stays pending until the waiting side takes it, so
// a wake that comes just before the wait begins is not lost.
class Wakeup {
public:
    Wakeup();
    ~Wakeup();
    Wakeup(const Wakeup &) = delete;
    Wakeup &operator=(const Wakeup &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Readable (poll) while a wake is pending; -1 when the wakeup could not be made.
    int fd() const { return m_fd; }

    // Any thread.
    void wake();
    // Clears a pending wake; true when there was one.
    bool take();

private:
    int m_fd = -1;
};

} // namespace plat
