#pragma once

#include "api/vexoratcpserver.h"

#include <memory>

class ApiMessageHandlers;

// The local control API as the program runs it: the request handler (and so
// the controller, on the thread that builds this, which must be the GUI
// thread) and the server on 127.0.0.1. Deleting it closes the server and
// every connection.
class LocalApi {
public:
    // idleTimeoutMs: how long a connection may send no complete line before
    // it is closed (VexoraTCPServer).
    explicit LocalApi(int idleTimeoutMs = VexoraTCPServer::kDefaultIdleTimeoutMs);
    ~LocalApi();

    // Listens on port (0: a free one); false when the port cannot be bound.
    bool start(int port);
    int port() const;
    VexoraTCPServer *server() const { return m_server.get(); }

    // The port the user configured: "api_port" in settings.ini, 0 (the API
    // stays off) when absent or outside 1 to 65535.
    static int configuredPort();

private:
    std::unique_ptr<ApiMessageHandlers> m_handlers;
    std::unique_ptr<VexoraTCPServer> m_server;
};
