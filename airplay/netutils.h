#pragma once

#include <netinet/in.h>

// Socket helpers of the receiver's servers.

// Creates a non-blocking IPv4 socket (UDP when use_udp, else TCP) with
// address reuse, binds it on all addresses at *port (0: the system chooses)
// and writes the bound port back. Returns the socket, or -1 (errno kept).
// IPv6 is not used by this program and refused.
//
// The receiver's threads wait in poll() only, never in a socket call: a
// peer that stops reading, or a datagram that turns out unreadable after
// poll() reported it, cannot hold a thread.
int socket_bind_any(unsigned short *port, int use_ipv6, int use_udp);

// Accepts one client as a non-blocking socket; -1 with *error set when
// there is none. Transient
// errors (an interrupted call, a client that gave up before it was taken,
// nothing waiting) are not failures of the listener.
int netutils_accept(int listenfd, struct sockaddr_in *peer, int *error);
int netutils_accept_error_is_transient(int error);

// "a.b.c.d" of four address bytes into text (at least 16 bytes).
void netutils_format_ipv4(const unsigned char *address, char *text);

// A descriptor that a poll loop watches beside its sockets, so another
// thread can wake it at once (to stop it, or to pick up a change).
struct netutils_wakeup {
    int fd = -1;
};
int netutils_wakeup_init(netutils_wakeup *wakeup);
void netutils_wakeup_signal(netutils_wakeup *wakeup);
void netutils_wakeup_drain(netutils_wakeup *wakeup);
void netutils_wakeup_close(netutils_wakeup *wakeup);
