#pragma once

struct peer_filter_t;
struct raop_logger_t;
struct rtsp_request_t;
struct rtsp_response_t;

// The RTSP-style listener: one thread that accepts clients, reads their
// requests and writes the replies. Accepting an allowed client first removes
// every open connection, so one connection is open at a time; a client the
// peer filter refuses is closed at once and the open connection stays.
// Accept and wait errors are logged and the thread goes on after a short
// pause.
//
// No socket call ever waits: replies go into a per-connection output buffer
// that poll() drains as the client reads. While a connection holds more
// than HTTPD_OUTPUT_LIMIT unsent bytes its requests are not read (TCP then
// holds the client back); a connection that stays that full for
// HTTPD_STALL_MS is closed. So a client that sends requests and never reads
// the replies costs a bounded amount of memory, holds up nobody else, and
// stopping the listener never waits for it.
#define HTTPD_OUTPUT_LIMIT (64 * 1024)
#define HTTPD_STALL_MS 5000

struct httpd_callbacks_t {
    void *opaque;
    // A connection record for an accepted client (addresses as bytes,
    // 4 for IPv4); null refuses the client.
    void *(*conn_init)(void *opaque, const unsigned char *local, int locallen, const unsigned char *remote,
                       int remotelen);
    // The reply to a complete request, or null for none.
    rtsp_response_t *(*conn_request)(void *ptr, rtsp_request_t *request);
    void (*conn_destroy)(void *ptr);
};

struct httpd_t;

httpd_t *httpd_init(raop_logger_t *logger, const httpd_callbacks_t *callbacks, int max_connections,
                    peer_filter_t *filter);
// 1 started, 0 already running, -1 bind failed, -2 listen failed.
int httpd_start(httpd_t *httpd, unsigned short *port);
int httpd_is_running(httpd_t *httpd);
// Whether clients are taken from the listening socket (initially yes).
// While not, the socket listens and clients wait in its backlog until
// accepting is switched on: the server can take its port before it is
// ready to answer.
void httpd_set_accepting(httpd_t *httpd, int accepting);
// Ends the thread at once, closing every connection, and closes the
// listening socket.
void httpd_stop(httpd_t *httpd);
void httpd_destroy(httpd_t *httpd);
