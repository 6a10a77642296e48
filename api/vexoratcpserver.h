#pragma once

#include "api/tcpconnectionhandler.h"

#include <QHostAddress>
#include <QTcpServer>

class tcpconnectionhandlerpool;
class tcprequesthandler;

// The local control API's listener. It listens on the loopback address only:
// the API can cast the whole desktop to any address, so only programs on
// this computer may reach it. Each accepted connection gets a handler with a
// thread of its own from the pool; a connection that sends no complete line
// for the idle time is closed, so idle peers cannot hold every slot.
class VexoraTCPServer : public QTcpServer {
    Q_OBJECT
public:
    static constexpr int kDefaultIdleTimeoutMs = 60000;

    // idleTimeoutMs: 0 or less keeps idle connections open.
    explicit VexoraTCPServer(tcprequesthandler *requestHandler, int idleTimeoutMs = kDefaultIdleTimeoutMs);
    ~VexoraTCPServer() override;

    // Success or failure is only logged; isListening() tells. Port 0 picks a
    // free port (serverPort() tells which).
    void listen(int port);
    void close();
    void removePeerHandlers(const QString &peer);
    void cleanupPool();
    // The handlers the pool holds, open connections and ended ones not yet
    // cleaned up.
    int handlerCount() const;

signals:
    void handleConnection(tSocketDescriptor socketDescriptor);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    tcprequesthandler *m_requestHandler;
    tcpconnectionhandlerpool *m_pool = nullptr;
    int m_port = 0;
    const int m_idleTimeoutMs;
};
