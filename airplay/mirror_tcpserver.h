#pragma once

#include "airplay/mirror_stream_parser.h"

struct peer_filter_t;
struct raop_logger_t;

// The stream server: a TCP listener (port 51030 by default) whose one
// thread accepts the receiver box's video data connection and feeds what it
// reads, 1024 bytes at a time, to the stream parser. It never writes to a
// client, and its sockets are non-blocking: only the parser's callbacks can
// hold the thread. One client feeds the
// parser at a time: an accepted client replaces the previous one and starts
// the reassembly afresh. Clients from addresses the peer filter refuses are
// closed at once and leave the current one alone.
//
// The parser's callbacks run on the server thread; a callback that blocks
// (a full decoder queue) stops the reading, and TCP slows the sender. Stop
// waits for the thread, so such a callback must return before (or when)
// the server is stopped.
struct mirror_tcpserver_t;

mirror_tcpserver_t *mirror_tcpserver_init(unsigned short port, mirror_stream_parser_t *parser,
                                          peer_filter_t *filter, raop_logger_t *logger);
// Binds and listens, then starts the thread; 0 on success, -1 when the
// socket cannot be bound or listened on (logged), 1 when already running.
int mirror_tcpserver_start(mirror_tcpserver_t *server);
// The bound port (useful when 0 was asked for); 0 before a start.
unsigned short mirror_tcpserver_get_port(mirror_tcpserver_t *server);
void mirror_tcpserver_stop(mirror_tcpserver_t *server);
void mirror_tcpserver_free(mirror_tcpserver_t *server);
