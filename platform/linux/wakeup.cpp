/*
 * Keeps a pending wake-up in an eventfd counter that wake() raises and take() clears; without a
 * descriptor both do nothing.
 */
#include "platform/wakeup.h"

#include <QtDebug>

#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace plat {

Wakeup::Wakeup()
{
    m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_fd < 0)
        qWarning("plat::Wakeup: eventfd failed (errno %d)", errno);
}

Wakeup::~Wakeup()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void Wakeup::wake()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    // The counter cannot overflow in practice; EAGAIN would only mean "already pending".
    ssize_t n;
    do {
        n = ::write(m_fd, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
}

bool Wakeup::take()
{
    if (m_fd < 0)
        return false;
    uint64_t count = 0;
    ssize_t n;
    do {
        // The read returns the whole count and resets it, so three wake() calls give one true; at
        // zero it fails at once with EAGAIN.
        n = ::read(m_fd, &count, sizeof count);
    } while (n < 0 && errno == EINTR);
    return n == sizeof count && count > 0;
}

} // namespace plat
