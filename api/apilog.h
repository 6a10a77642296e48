#pragma once

#include "core/ratelimitedlog.h"

#include <QString>

class QAbstractSocket;

// Everything the local API writes to the log because of what a peer does
// (a connection, a line, a command, a reply) passes one rate limit. Every
// peer comes from this computer, so a peer is one connection, named by its
// address and port ("127.0.0.1:40512"); the limit holds per connection and
// kind of line, and overall, so that a flood of short connections (a web
// page's requests to 127.0.0.1) leaves a few lines and counts as well.
//
//   API_LOG(Log::DebugLevel, "command", peer) << "Message: " << ...;
RateLimitedLog &apiLog();

#define API_LOG(level, kind, peer) LOG_LIMITED(apiLog(), level, kind, peer)

// "address:port" of the socket's peer, the name of its connection in the log.
QString apiPeerName(const QAbstractSocket *socket);
