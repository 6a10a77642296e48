/*
 * Compares a peer's IPv4 address with loopback and with one allowed address that can change at run
 * time; without a filter every peer passes.
 */
#include "airplay/peer_filter.h"

#include <arpa/inet.h>

int peer_filter_set_allowed(peer_filter_t *filter, const char *ipv4)
{
    in_addr address = {};
    // Null or empty text skips the parsing and leaves the address 0, which stands for none.
    if (ipv4 && *ipv4 && inet_pton(AF_INET, ipv4, &address) != 1)
        return -1;
    std::lock_guard<std::mutex> lock(filter->mutex);
    filter->allowed = address.s_addr;
    return 0;
}

int peer_filter_allows(peer_filter_t *filter, const struct sockaddr_in *peer)
{
    if (!filter)
        return 1;
    if (peer->sin_addr.s_addr == htonl(INADDR_LOOPBACK))
        return 1;
    std::lock_guard<std::mutex> lock(filter->mutex);
    return filter->allowed != 0 && peer->sin_addr.s_addr == filter->allowed;
}
