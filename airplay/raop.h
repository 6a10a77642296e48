#pragma once

#include "airplay/raop_callbacks.h"

struct peer_filter_t;
struct raop_logger_t;
struct rtsp_request_t;
struct rtsp_response_t;

// The RTSP-style control server of the mirror receiver: the listener, the
// RSA key for the challenge answer, the hardware address and the password
// (none in this program). Each accepted client gets a connection record
// with its addresses, its digest nonce and, once a sound stream is set up,
// its sound receiver.
struct raop_t;
struct raop_conn_t;

// Null when the sound entries 5, 6 or 7 are missing or when a key text is
// given and does not parse. Without a key text the server runs and answers
// a challenge with an empty "Apple-Response".
raop_t *raop_init(int max_clients, const raop_callbacks_t *callbacks, const char *pemkey, raop_logger_t *logger,
                  peer_filter_t *filter);
// Listens on *port (0: any; the bound port is written back). -1 when the
// hardware address is longer than 6 bytes or the password longer than 64
// characters, else what httpd_start gives (1 started, negative failures).
int raop_start(raop_t *raop, unsigned short *port, const unsigned char *hwaddr, int hwaddrlen,
               const char *password);
int raop_is_running(raop_t *raop);
void raop_stop(raop_t *raop);
void raop_destroy(raop_t *raop);

// The connection record and the request handling, as the listener uses
// them; public so that tests and the fuzz target can drive a connection
// without a socket.
raop_conn_t *raop_conn_init(raop_t *raop, const unsigned char *local, int locallen, const unsigned char *remote,
                            int remotelen);
void raop_conn_destroy(raop_conn_t *conn);
rtsp_response_t *rtsp_handle_request(raop_conn_t *conn, rtsp_request_t *request);

// Replaces the RSA key (null: none; challenges then get an empty answer);
// -1 when the text does not parse (the key stays).
int raop_set_key(raop_t *raop, const char *pemkey);
// Whether clients are taken (initially yes); while not, they wait in the
// listening socket's backlog. For a key that is still being made.
void raop_set_accepting(raop_t *raop, int accepting);

// The data port a type-110 SETUP reply names: where the stream server listens.
void raop_set_video_data_port(raop_t *raop, unsigned short port);
