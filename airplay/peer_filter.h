#pragma once

#include <netinet/in.h>

#include <mutex>

// Which peers the receiver's servers talk to: the receiver box the current
// preview was started for, and this computer's loopback address 127.0.0.1.
// Everyone else is turned away as soon as the connection is accepted, so a
// stranger on the network can neither start a stream nor end the one that
// runs. Shared by the RTSP-style server and the stream server; the allowed
// address changes while they run.
struct peer_filter_t {
    std::mutex mutex;
    in_addr_t allowed = 0; // network order; 0: none besides loopback
};

// Null or an empty text allows loopback only; -1 when the text is no IPv4
// address (nothing changes then).
int peer_filter_set_allowed(peer_filter_t *filter, const char *ipv4);
int peer_filter_allows(peer_filter_t *filter, const struct sockaddr_in *peer);
