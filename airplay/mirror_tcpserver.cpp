/*
 * Runs a poll loop on one thread that takes a sender's bytes and hands them to the stream parser.
 * Starting binds and listens on the calling thread, so those errors are returned directly, and
 * only then launches the loop. Stopping sets a flag, signals the wakeup descriptor and joins.
 * While the loop runs, the client slots and the listening socket belong to its thread. Partial
 * packets are held in the parser, which is reset whenever a client is taken.
 */
#include "airplay/mirror_tcpserver.h"

#include "airplay/netutils.h"
#include "airplay/peer_filter.h"
#include "airplay/raop_log.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace {
constexpr int maxClients = 8;
constexpr int readSize = 1024;
constexpr int backoffMs = 100;

struct Client {
    int fd = -1;
    char address[32] = {};
};
} // namespace

struct mirror_tcpserver_t {
    unsigned short port = 0;
    mirror_stream_parser_t *parser = nullptr;
    peer_filter_t *filter = nullptr;
    raop_logger_t *logger = nullptr;
    std::mutex mutex; // keeps start and stop apart
    std::thread thread;
    bool running = false;
    bool stop = false; // written under the mutex, read by the thread through the wakeup
    // Separate from `mutex`, which stop holds while it joins: if the loop needed that one to read
    // the flag, the join would never end.
    std::mutex stopMutex;
    netutils_wakeup wakeup;
    int listenfd = -1;
    Client clients[maxClients];
};

namespace {

// The log line comes first because it needs the descriptor and the address that are cleared here.
// An fd of -1 marks the slot as free for every loop over the slots.
void closeClient(mirror_tcpserver_t *server, Client &client)
{
    raop_log_peer(server->logger, client.address, RAOP_LOG_DEBUG, "Removing connection for socket %d", client.fd);
    shutdown(client.fd, SHUT_WR);
    close(client.fd);
    client.fd = -1;
    client.address[0] = '\0';
}

bool stopRequested(mirror_tcpserver_t *server)
{
    std::lock_guard<std::mutex> lock(server->stopMutex);
    return server->stop;
}

void acceptClient(mirror_tcpserver_t *server)
{
    struct sockaddr_in peer = {};
    int error = 0;
    const int fd = netutils_accept(server->listenfd, &peer, &error);
    if (fd < 0) {
        if (!netutils_accept_error_is_transient(error)) {
            raop_log(server->logger, RAOP_LOG_ERR, "error happened %s  %d: %s", "tcpserver_accept_connection", 64,
                     strerror(error));
            // A lasting error can leave the listening socket readable, so poll would return at
            // once; the pause keeps the loop from spinning and filling the log.
            std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
        }
        return;
    }
    char address[32];
    netutils_format_ipv4(reinterpret_cast<const unsigned char *>(&peer.sin_addr.s_addr), address);
    if (!peer_filter_allows(server->filter, &peer)) {
        raop_log_peer(server->logger, address, RAOP_LOG_WARNING, "tcpserver refused a connection from %s", address);
        close(fd);
        return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    raop_log_peer(server->logger, address, RAOP_LOG_DEBUG, "Accepted %s client on socket %d", "IPv4", fd);
    // One client feeds the parser at a time: the newest replaces the others.
    for (Client &client : server->clients) {
        if (client.fd >= 0)
            closeClient(server, client);
    }
    server->clients[0].fd = fd;
    snprintf(server->clients[0].address, sizeof server->clients[0].address, "%s", address);
    // Needed even when the same address reconnects: the parser starts over by itself only when the
    // peer text changes, so half a packet from the old connection would be joined to the new
    // bytes.
    mirror_stream_reset(server->parser);
    raop_log_peer(server->logger, address, RAOP_LOG_INFO,
                  "############################## new connection ##############################");
}

void serverThread(mirror_tcpserver_t *server)
{
    raop_log(server->logger, RAOP_LOG_DEBUG, "tcpserver task start(%d)", server->port);
    uint8_t buffer[readSize];
    while (!stopRequested(server)) {
        pollfd fds[maxClients + 2];
        int count = 0;
        fds[count++] = {server->wakeup.fd, POLLIN, 0};
        fds[count++] = {server->listenfd, POLLIN, 0};
        int slots[maxClients];
        for (int i = 0; i < maxClients; ++i) {
            if (server->clients[i].fd >= 0) {
                // slots[] runs two behind fds[], whose first two entries are the wakeup and the
                // listener: the first open client is noted in slots[0] and polled as fds[2].
                slots[count - 2] = i;
                fds[count++] = {server->clients[i].fd, POLLIN, 0};
            }
        }
        const int ready = poll(fds, nfds_t(count), 1005);
        if (ready < 0) {
            if (errno != EINTR) {
                raop_log(server->logger, RAOP_LOG_ERR, "Error in select: %s", strerror(errno));
                std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
            }
            continue;
        }
        if (ready == 0)
            continue;
        // The wakeup itself ends nothing; the flag does, when the loop condition is next checked.
        if (fds[0].revents)
            netutils_wakeup_drain(&server->wakeup);
        if (fds[1].revents & POLLIN)
            acceptClient(server);
        for (int i = 2; i < count; ++i) {
            // Error and hang-up bits pass as well: the recv below then reports the end or the
            // error, and the client is closed there.
            if (!fds[i].revents)
                continue;
            Client &client = server->clients[slots[i - 2]];
            // The new socket was accepted before the old one was closed, so the two numbers
            // differ: with 9 polled and 10 now in the slot, this entry is skipped.
            if (client.fd != fds[i].fd)
                continue; // replaced by a new client in this pass
            // One read for each pass, so the stop flag and new clients are looked at between
            // chunks; poll reports the socket again while bytes remain.
            const ssize_t n = recv(client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                if (mirror_stream_parse(server->parser, client.address, buffer, size_t(n)) < 0) {
                    raop_log_peer(server->logger, client.address, RAOP_LOG_WARNING,
                                  "tcpserver closes %s: the stream lost its framing", client.address);
                    closeClient(server, client);
                }
                continue;
            }
            // These mean only that nothing could be read just now. Zero bytes is the peer's
            // orderly end and sets no errno, so it falls through to the close with error 0 in the
            // log.
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            raop_log_peer(server->logger, client.address, RAOP_LOG_DEBUG, "(read %d) Connection closed for err %d",
                          int(n), n < 0 ? errno : 0);
            closeClient(server, client);
        }
    }
    for (Client &client : server->clients) {
        if (client.fd >= 0)
            closeClient(server, client);
    }
    close(server->listenfd);
    server->listenfd = -1;
}

} // namespace

mirror_tcpserver_t *mirror_tcpserver_init(unsigned short port, mirror_stream_parser_t *parser, peer_filter_t *filter,
                                          raop_logger_t *logger)
{
    if (!parser)
        return nullptr;
    mirror_tcpserver_t *server = new mirror_tcpserver_t;
    server->port = port;
    server->parser = parser;
    server->filter = filter;
    server->logger = logger;
    return server;
}

int mirror_tcpserver_start(mirror_tcpserver_t *server)
{
    std::lock_guard<std::mutex> lock(server->mutex);
    if (server->running)
        return 1;
    // A local copy, so a failed start leaves the requested port unchanged.
    unsigned short port = server->port;
    const int fd = socket_bind_any(&port, 0, 0);
    if (fd < 0) {
        raop_log(server->logger, RAOP_LOG_ERR, "tcpserver start failed.(port = %d): %s", server->port,
                 strerror(errno));
        return -1;
    }
    if (listen(fd, 5) < 0) {
        raop_log(server->logger, RAOP_LOG_ERR, "tcpserver listen failed.(port = %d): %s", server->port,
                 strerror(errno));
        close(fd);
        return -1;
    }
    if (netutils_wakeup_init(&server->wakeup) < 0) {
        close(fd);
        return -1;
    }
    server->listenfd = fd;
    // The bound port replaces the requested one, so a restart asks for the same number: a request
    // for 0 that got 40001 asks for 40001 next time.
    server->port = port;
    // Cleared before the thread exists; the value left by an earlier stop would end the new loop
    // at once.
    server->stop = false;
    server->running = true;
    raop_log(server->logger, RAOP_LOG_INFO, "tcpserver start.(port = %d) success", port);
    server->thread = std::thread(serverThread, server);
    return 0;
}

unsigned short mirror_tcpserver_get_port(mirror_tcpserver_t *server)
{
    // Stop holds this mutex during the join, so a parser callback must not call this function:
    // both sides would wait for each other.
    std::lock_guard<std::mutex> lock(server->mutex);
    return server->port;
}

void mirror_tcpserver_stop(mirror_tcpserver_t *server)
{
    std::lock_guard<std::mutex> lock(server->mutex);
    if (!server->running)
        return;
    {
        std::lock_guard<std::mutex> stopLock(server->stopMutex);
        server->stop = true;
    }
    netutils_wakeup_signal(&server->wakeup);
    server->thread.join();
    // Only after the join, because the loop polls this descriptor until it ends.
    netutils_wakeup_close(&server->wakeup);
    server->running = false;
}

void mirror_tcpserver_free(mirror_tcpserver_t *server)
{
    if (!server)
        return;
    // Stop returns at once when nothing runs. Otherwise it must come before the delete, since
    // destroying a std::thread that is still joinable terminates the program.
    mirror_tcpserver_stop(server);
    delete server;
}
