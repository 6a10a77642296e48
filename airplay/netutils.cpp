/*
 * Makes the descriptors that poll loops watch: bound sockets, accepted clients and an eventfd for
 * waking a loop from another thread. All of them are non-blocking and closed on exec. Failing
 * calls return -1, with the reason in errno or in *error.
 */
#include "airplay/netutils.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

int socket_bind_any(unsigned short *port, int use_ipv6, int use_udp)
{
    if (!port || use_ipv6) {
        errno = EAFNOSUPPORT;
        return -1;
    }
    const int fd = socket(AF_INET, (use_udp ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    // Has to precede bind, where it lets a port be taken again while old connections linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(*port);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0
        || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) < 0) {
        // Saved because close() may overwrite errno.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

int netutils_accept(int listenfd, struct sockaddr_in *peer, int *error)
{
    socklen_t length = sizeof *peer;
    const int fd = accept4(listenfd, reinterpret_cast<sockaddr *>(peer), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    // The code set here counts as transient below, so such a client does not end the accept loop.
    if (peer->sin_family != AF_INET) {
        close(fd);
        *error = EAFNOSUPPORT;
        return -1;
    }
    *error = 0;
    return fd;
}

int netutils_accept_error_is_transient(int error)
{
    return error == EINTR || error == ECONNABORTED || error == EAGAIN || error == EWOULDBLOCK
        || error == EPROTO || error == EAFNOSUPPORT;
}

void netutils_format_ipv4(const unsigned char *address, char *text)
{
    snprintf(text, 16, "%d.%d.%d.%d", address[0], address[1], address[2], address[3]);
}

int netutils_wakeup_init(netutils_wakeup *wakeup)
{
    wakeup->fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return wakeup->fd < 0 ? -1 : 0;
}

void netutils_wakeup_signal(netutils_wakeup *wakeup)
{
    const uint64_t one = 1;
    if (wakeup->fd >= 0 && write(wakeup->fd, &one, sizeof one) < 0) {
        // Already signalled to its limit: the loop wakes anyway.
    }
}

void netutils_wakeup_drain(netutils_wakeup *wakeup)
{
    // One read resets the eventfd's counter to 0, however many signals were added.
    uint64_t count;
    if (wakeup->fd >= 0 && read(wakeup->fd, &count, sizeof count) < 0) {
        // Nothing was pending.
    }
}

void netutils_wakeup_close(netutils_wakeup *wakeup)
{
    if (wakeup->fd >= 0)
        close(wakeup->fd);
    // Later signal, drain or close calls then do nothing.
    wakeup->fd = -1;
}
