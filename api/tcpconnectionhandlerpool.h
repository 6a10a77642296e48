#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

class tcpConnectionHandler;
class tcprequesthandler;

// Owns the connection handlers of one server, in creation order. A handler
// whose connection has ended is deleted by the next clean-up (every 1000 ms,
// and after every accepted connection), so threads never pile up; open
// connections are never cut to make room, but each one is closed after the
// idle time without a complete line. Lives on the server's thread.
class tcpconnectionhandlerpool : public QObject {
    Q_OBJECT
public:
    // Open connections at most; the server refuses more.
    static constexpr int kMaxConnections = 32;

    // idleTimeoutMs goes to every connection handler (see there).
    tcpconnectionhandlerpool(tcprequesthandler *requestHandler, int idleTimeoutMs);
    ~tcpconnectionhandlerpool() override;

    // A new handler for an accepted connection (busy and open), or null
    // when kMaxConnections connections are open.
    tcpConnectionHandler *getConnectionHandler();
    // Deletes every handler of that peer address.
    void removeHandlersOf(const QString &peer);
    // Deletes the handlers whose connections have ended.
    void prunePeers();
    int handlerCount() const;

public slots:
    // Deletes the handlers that are no longer busy; with force, every handler.
    void cleanup(bool force = false);

private:
    tcprequesthandler *m_requestHandler;
    const int m_idleTimeoutMs;
    QList<tcpConnectionHandler *> m_handlers;
    QTimer m_cleanupTimer;
    mutable QMutex m_mutex;
};
