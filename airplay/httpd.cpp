/*
 * Serves HTTP-like requests on one listener thread that polls the wake-up descriptor, the
 * listening socket and the client sockets. Received bytes go through processChunk into a request,
 * the finished request goes to conn_request, and the reply is queued in the connection and sent by
 * flush as fast as the client takes it. settle then decides whether the connection stays. Other
 * threads only change flags under the mutex and signal the wake-up. The connection callbacks run
 * on the listener thread, so they must not call httpd_stop, which joins it.
 */
#include "airplay/httpd.h"

#include "airplay/netutils.h"
#include "airplay/peer_filter.h"
#include "airplay/raop_log.h"
#include "airplay/rtsp_request.h"
#include "airplay/rtsp_response.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int readSize = 1024;
// Pause after a failed accept or poll, so that a lasting error does not spin the thread.
constexpr int backoffMs = 100;
// Longest wait in poll when no stall deadline is nearer.
constexpr int passMs = 1005;
constexpr std::chrono::milliseconds stallLimit{HTTPD_STALL_MS};

// One slot of the fixed table. removeConnection puts it back to its empty state, so a slot can
// serve one client after another.
struct Connection {
    bool used = false;
    int socket = -1;
    void *user = nullptr;
    rtsp_request_t *request = nullptr;
    char peer[16] = {};
    // Reply bytes not yet taken by the client, from `sent` on.
    std::string out;
    size_t sent = 0;
    // Set once a reply asked for the end: nothing more is read, and the
    // connection goes when its output is out.
    bool closing = false;
    // Since when the output has been over the limit (or, before the end,
    // not yet out) without a break; the epoch when it is not. A client that
    // reads a trickle stays full too.
    Clock::time_point fullSince{};

    size_t pending() const { return out.size() - sent; }
    // While this holds, the listener does not poll the socket for input, so a client that does not
    // read cannot keep piling up replies. Before the end, a single waiting byte already counts as
    // full, which puts the last reply under the stall limit too.
    bool full() const { return pending() >= HTTPD_OUTPUT_LIMIT || (closing && pending() > 0); }
};
} // namespace

// While the thread runs, the connections, their count and the listening socket belong to it and
// are used without the lock. The mutex covers running, stopped and accepting.
struct httpd_t {
    raop_logger_t *logger = nullptr;
    httpd_callbacks_t callbacks = {};
    peer_filter_t *filter = nullptr;
    int maxConnections = 0;
    int openConnections = 0;
    std::vector<Connection> connections;

    std::mutex mutex; // over the flags
    bool running = false;
    // Differs from !running while httpd_stop waits for the thread: running is already false, but
    // stopped turns true only after the join, and until then httpd_start does nothing.
    bool stopped = true;
    bool accepting = true;
    std::thread thread;
    netutils_wakeup wakeup;
    int listenfd = -1;
};

namespace {

// Reads both flags under one lock, so a pass works with a consistent pair.
bool isRunning(httpd_t *httpd, bool *accepting)
{
    std::lock_guard<std::mutex> lock(httpd->mutex);
    *accepting = httpd->accepting;
    return httpd->running;
}

// Works only on a used slot: it calls conn_destroy with the user pointer and lowers the count. The
// caller must not go on using the connection afterwards, which is why the helpers below return
// false once they have called this.
void removeConnection(httpd_t *httpd, Connection &c)
{
    raop_log_peer(httpd->logger, c.peer, RAOP_LOG_INFO, "Raop httpd_remove_connection");
    if (c.request) {
        rtsp_request_destroy(c.request);
        c.request = nullptr;
    }
    httpd->callbacks.conn_destroy(c.user);
    c.user = nullptr;
    shutdown(c.socket, SHUT_WR);
    close(c.socket);
    c.socket = -1;
    c.used = false;
    c.peer[0] = '\0';
    // Swapping with an empty string also gives the memory back, which clear() need not do.
    std::string().swap(c.out);
    c.sent = 0;
    c.closing = false;
    c.fullSince = {};
    --httpd->openConnections;
}

void removeAll(httpd_t *httpd)
{
    for (Connection &c : httpd->connections) {
        if (c.used) {
            raop_log_peer(httpd->logger, c.peer, RAOP_LOG_INFO, "Raop Removing connection for socket %d", c.socket);
            removeConnection(httpd, c);
        }
    }
}

void acceptConnection(httpd_t *httpd)
{
    struct sockaddr_in remote = {};
    int error = 0;
    const int fd = netutils_accept(httpd->listenfd, &remote, &error);
    if (fd < 0) {
        if (!netutils_accept_error_is_transient(error)) {
            raop_log(httpd->logger, RAOP_LOG_ERR, "Raop error happened %s  %d", "httpd_accept_connection", 233);
            raop_log(httpd->logger, RAOP_LOG_ERR, "Raop Accept socket error: %s", strerror(error));
            // The socket stays readable after such an error, so poll would return at once and fill
            // the log.
            std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
        }
        return;
    }
    const unsigned char *remoteBytes = reinterpret_cast<const unsigned char *>(&remote.sin_addr.s_addr);
    char remoteText[16];
    netutils_format_ipv4(remoteBytes, remoteText);
    // Checked before the running connection is ended, so a refused peer cannot push out the
    // current client.
    if (!peer_filter_allows(httpd->filter, &remote)) {
        raop_log_peer(httpd->logger, remoteText, RAOP_LOG_WARNING, "Raop refused a connection from %s", remoteText);
        close(fd);
        return;
    }
    struct sockaddr_in local = {};
    socklen_t length = sizeof local;
    // The local address is the one this client reached, which may differ between network
    // interfaces; conn_init gets it along with the remote one.
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &length) < 0) {
        close(fd);
        raop_log(httpd->logger, RAOP_LOG_ERR, "Raop error happened %s  %d", "httpd_accept_connection", 242);
        return;
    }
    raop_log_peer(httpd->logger, remoteText, RAOP_LOG_INFO, "Raop Accepted %s client on socket %d", "IPv4", fd);
    // A new client ends the previous one: one connection at a time.
    removeAll(httpd);
    const unsigned char *localBytes = reinterpret_cast<const unsigned char *>(&local.sin_addr.s_addr);
    char localText[16];
    netutils_format_ipv4(localBytes, localText);
    raop_log_peer(httpd->logger, remoteText, RAOP_LOG_INFO, "Local: %s", localText);
    raop_log_peer(httpd->logger, remoteText, RAOP_LOG_INFO, "Remote: %s", remoteText);
    // All slots have just been emptied, so this finds the first one.
    auto slot = std::find_if(httpd->connections.begin(), httpd->connections.end(),
                             [](const Connection &c) { return !c.used; });
    if (slot == httpd->connections.end()) {
        raop_log(httpd->logger, RAOP_LOG_INFO, "Max connections reached");
        shutdown(fd, SHUT_RDWR);
        close(fd);
        return;
    }
    // The 4s are the lengths of the IPv4 addresses in bytes. The slot is filled only after this
    // succeeds, so on failure just the socket has to be closed.
    void *user = httpd->callbacks.conn_init(httpd->callbacks.opaque, localBytes, 4, remoteBytes, 4);
    if (!user) {
        raop_log(httpd->logger, RAOP_LOG_ERR, "Raop Error initializing HTTP request handler");
        close(fd);
        return;
    }
    slot->used = true;
    slot->socket = fd;
    slot->user = user;
    memcpy(slot->peer, remoteText, sizeof slot->peer);
    ++httpd->openConnections;
}

// Sends what the client takes without waiting; false when the connection
// failed (and was removed).
bool flush(httpd_t *httpd, Connection &c)
{
    while (c.pending() > 0) {
        // MSG_DONTWAIT keeps one slow client from holding up the thread, and MSG_NOSIGNAL turns a
        // write to a closed connection into an error instead of SIGPIPE.
        const ssize_t n = send(c.socket, c.out.data() + c.sent, c.pending(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The socket buffer is full. What is left stays in the queue, and poll reports when there
        // is room again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        raop_log_peer(httpd->logger, c.peer, RAOP_LOG_ERR, "Raop Error in sending data: %s",
                      n < 0 ? strerror(errno) : "nothing sent");
        removeConnection(httpd, c);
        return false;
    }
    if (c.pending() == 0) {
        std::string().swap(c.out);
        c.sent = 0;
    } else if (c.sent >= HTTPD_OUTPUT_LIMIT) {
        // The sent part is cut off only once it has reached the limit. Doing so after every
        // partial send would move the remaining bytes each time.
        c.out.erase(0, c.sent);
        c.sent = 0;
    }
    return true;
}

// Handles one chunk of received bytes; false when the connection was removed.
bool processChunk(httpd_t *httpd, Connection &c, const char *data, int length)
{
    // One chunk may hold several requests, or only a piece of one; an unfinished request stays in
    // the connection for the next call.
    while (length > 0 && !c.closing) {
        if (!c.request)
            c.request = rtsp_request_init();
        // The number of bytes behind the end of a completed request. If the first request takes
        // 200 of 300 bytes, rest is 100, and the loop goes on 200 bytes further with a length of
        // 100.
        const int rest = rtsp_request_add_data(c.request, data, length);
        if (rtsp_request_has_error(c.request)) {
            const char *url = rtsp_request_get_url(c.request);
            std::string lower = url ? url : "";
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            const size_t at = lower.find("rtsp://");
            raop_log_peer(httpd->logger, c.peer, RAOP_LOG_ERR, "Raop Error in parsing: %s %d",
                          rtsp_request_get_error_name(c.request), at == std::string::npos ? -1 : int(at));
            removeConnection(httpd, c);
            return false;
        }
        // An unfinished request waits for its next chunk without a word: a
        // request is logged once, when it is complete or fails.
        if (!rtsp_request_is_complete(c.request))
            return true;
        rtsp_response_t *response = httpd->callbacks.conn_request(c.user, c.request);
        // Cleared before the reply is queued, so that the next bytes start a new request.
        rtsp_request_destroy(c.request);
        c.request = nullptr;
        if (response) {
            int size = 0;
            if (const char *bytes = rtsp_response_get_data(response, &size))
                c.out.append(bytes, size_t(size));
            if (rtsp_response_get_disconnect(response)) {
                raop_log_peer(httpd->logger, c.peer, RAOP_LOG_WARNING, "Raop Disconnecting on software request");
                // The reply goes out first; the rest of the chunk is dropped.
                c.closing = true;
            }
            rtsp_response_destroy(response);
        } else {
            raop_log_peer(httpd->logger, c.peer, RAOP_LOG_INFO, "Raop Didn't get response");
        }
        data += length - rest;
        length = rest;
    }
    return true;
}

// After a pass over a connection: ends it when its reply before the end is
// out, or when its output has stayed full too long. False when removed.
bool settle(httpd_t *httpd, Connection &c, Clock::time_point now)
{
    if (c.closing && c.pending() == 0) {
        removeConnection(httpd, c);
        return false;
    }
    // Dropping below the limit once resets the clock, so only an unbroken stall counts.
    if (!c.full()) {
        c.fullSince = {};
        return true;
    }
    // The epoch value marks "not stalled", so the clock starts on the first pass that finds the
    // output full and later passes leave it alone.
    if (c.fullSince == Clock::time_point{})
        c.fullSince = now;
    if (now - c.fullSince >= stallLimit) {
        raop_log_peer(httpd->logger, c.peer, RAOP_LOG_WARNING,
                      "Raop %s does not read its replies (%zu bytes waiting); connection closed", c.peer, c.pending());
        removeConnection(httpd, c);
        return false;
    }
    return true;
}

// Takes at most one buffer per pass. If more is waiting, poll reports the socket again, and the
// other connections get their turn in between.
void readFrom(httpd_t *httpd, Connection &c)
{
    char buffer[readSize];
    const ssize_t n = recv(c.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        // Tries to send the replies at once instead of waiting for the next poll. After a removal
        // the connection must not be touched.
        if (processChunk(httpd, c, buffer, int(n)))
            flush(httpd, c);
        return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    // Reached on a real error, or with 0 when the client has closed its side.
    raop_log_peer(httpd->logger, c.peer, RAOP_LOG_ERR, "Raop (read %d) Connection closed for err %d", int(n),
                  n < 0 ? errno : 0);
    removeConnection(httpd, c);
}

// Rebuilds the poll list on every pass from the state of the connections. Entry 0 is the wake-up,
// entry 1 the listening socket, and from entry 2 on owners[i - 2] names the slot that belongs to
// fds[i].
void listenerThread(httpd_t *httpd)
{
    std::vector<pollfd> fds;
    std::vector<size_t> owners;
    bool accepting = true;
    while (isRunning(httpd, &accepting)) {
        fds.clear();
        owners.clear();
        fds.push_back({httpd->wakeup.fd, POLLIN, 0});
        const bool listening = accepting && httpd->openConnections < httpd->maxConnections && httpd->listenfd >= 0;
        // poll skips a negative descriptor, so the entry keeps its place while no client is taken;
        // new ones then wait in the backlog.
        fds.push_back({listening ? httpd->listenfd : -1, POLLIN, 0});
        int timeoutMs = passMs;
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < httpd->connections.size(); ++i) {
            Connection &c = httpd->connections[i];
            if (!c.used)
                continue;
            short events = 0;
            if (!c.full() && !c.closing)
                events |= POLLIN;
            if (c.pending() > 0)
                events |= POLLOUT;
            fds.push_back({c.socket, events, 0});
            owners.push_back(i);
            if (c.fullSince != Clock::time_point{}) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(c.fullSince + stallLimit - now);
                // Wakes in time for the stall limit even if the socket stays silent. With 399.6 ms
                // left the cast gives 399, and the added 1 makes it 400, so the wait does not end
                // just short of the deadline.
                timeoutMs = std::max(0, std::min(timeoutMs, int(left.count()) + 1));
            }
        }
        const int ready = poll(fds.data(), nfds_t(fds.size()), timeoutMs);
        if (ready < 0) {
            if (errno != EINTR) {
                raop_log(httpd->logger, RAOP_LOG_ERR, "Raop Error in select: %s", strerror(errno));
                std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
            }
            continue;
        }
        // Must be emptied, or poll would keep returning at once.
        if (fds[0].revents)
            netutils_wakeup_drain(&httpd->wakeup);
        if (fds[1].revents & POLLIN)
            acceptConnection(httpd);
        for (size_t i = 2; i < fds.size(); ++i) {
            Connection &c = httpd->connections[owners[i - 2]];
            // The new client may sit in the same slot, so the socket is compared too. It was
            // accepted while the old one was still open, so their numbers differ.
            if (!c.used || c.socket != fds[i].fd)
                continue; // removed for a new client in this pass
            const short revents = fds[i].revents;
            // Sending comes before reading, which frees room in the queue for the replies to come.
            if ((revents & POLLOUT) && !flush(httpd, c))
                continue;
            if (revents & (POLLIN | POLLHUP | POLLERR)) {
                // With reading on, a hang-up also goes through recv, so bytes that arrived before
                // the end are still handled.
                if (fds[i].events & POLLIN) {
                    readFrom(httpd, c);
                    if (!c.used || c.socket != fds[i].fd)
                        continue;
                } else if (revents & (POLLHUP | POLLERR)) {
                    // Not reading, and the client is gone.
                    raop_log_peer(httpd->logger, c.peer, RAOP_LOG_ERR, "Raop (read %d) Connection closed for err %d", 0,
                                  0);
                    removeConnection(httpd, c);
                    continue;
                }
            }
            // Takes a fresh time, because handling the requests may have taken a while since the
            // start of the pass.
            settle(httpd, c, Clock::now());
        }
    }
    // The thread that used the sockets also closes them, so none is closed while poll is waiting
    // on it.
    removeAll(httpd);
    close(httpd->listenfd);
    httpd->listenfd = -1;
    raop_log(httpd->logger, RAOP_LOG_ERR, "Raop HTTP thread Exiting ,Mirror can't running!");
}

} // namespace

// Copies the callbacks but keeps the logger and filter as pointers, so both must outlive the
// server. Returns null when a callback is missing or the limit is not positive.
httpd_t *httpd_init(raop_logger_t *logger, const httpd_callbacks_t *callbacks, int max_connections,
                    peer_filter_t *filter)
{
    if (!callbacks || !callbacks->conn_init || !callbacks->conn_request || !callbacks->conn_destroy
        || max_connections <= 0)
        return nullptr;
    httpd_t *httpd = new httpd_t;
    httpd->logger = logger;
    httpd->callbacks = *callbacks;
    httpd->filter = filter;
    httpd->maxConnections = max_connections;
    httpd->connections.resize(size_t(max_connections));
    return httpd;
}

// Returns 1 when started, 0 when already running or still stopping, and a negative value on
// failure, with the socket closed again.
int httpd_start(httpd_t *httpd, unsigned short *port)
{
    std::lock_guard<std::mutex> lock(httpd->mutex);
    if (httpd->running || !httpd->stopped)
        return 0;
    const int fd = socket_bind_any(port, 0, 0);
    if (fd < 0) {
        raop_log(httpd->logger, RAOP_LOG_ERR, "Raop Error initialising socket %d", errno);
        return -1;
    }
    if (listen(fd, 5) < 0) {
        raop_log(httpd->logger, RAOP_LOG_ERR, "Raop Error listening to IPv4 socket");
        close(fd);
        return -2;
    }
    if (netutils_wakeup_init(&httpd->wakeup) < 0) {
        close(fd);
        return -1;
    }
    httpd->listenfd = fd;
    raop_log(httpd->logger, RAOP_LOG_INFO, "Raop Initialized server socket success");
    // Set before the thread exists, because its loop ends as soon as it reads false. Its first
    // look at the flag waits until this function releases the lock.
    httpd->running = true;
    httpd->stopped = false;
    httpd->thread = std::thread(listenerThread, httpd);
    return 1;
}

int httpd_is_running(httpd_t *httpd)
{
    std::lock_guard<std::mutex> lock(httpd->mutex);
    return httpd->running;
}

void httpd_set_accepting(httpd_t *httpd, int accepting)
{
    std::lock_guard<std::mutex> lock(httpd->mutex);
    httpd->accepting = accepting != 0;
    // Wakes the thread so the change counts at once and not after up to 1005 ms. Before the start
    // the flag is only stored.
    if (httpd->running)
        netutils_wakeup_signal(&httpd->wakeup);
}

void httpd_stop(httpd_t *httpd)
{
    {
        // The lock covers only this block. The thread takes the same mutex in isRunning, so
        // joining with it held would deadlock.
        std::lock_guard<std::mutex> lock(httpd->mutex);
        if (!httpd->running || httpd->stopped)
            return;
        httpd->running = false;
        netutils_wakeup_signal(&httpd->wakeup);
    }
    httpd->thread.join();
    std::lock_guard<std::mutex> lock(httpd->mutex);
    // Closed only after the join, since the thread polls and drains it until its end.
    netutils_wakeup_close(&httpd->wakeup);
    httpd->stopped = true;
}

void httpd_destroy(httpd_t *httpd)
{
    if (!httpd)
        return;
    httpd_stop(httpd);
    delete httpd;
}
