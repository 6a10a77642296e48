#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpSocket;
class QTimer;
class tcprequesthandler;

// The native descriptor of an accepted connection, as it travels through
// queued signals.
typedef qintptr tSocketDescriptor;

// One accepted connection, served on a thread of its own. The object lives
// on that thread (it moves itself there), and so does its socket, so every
// read and every call into the request handler happens there.
//
// The handler is open from its creation until its connection ends (the peer
// goes, the request handler refuses the peer, or the peer sends no complete
// line for the idle time); only open handlers count against the server's
// limit, and the flag drops before this side closes, so a slot is free again
// by the time the peer sees the end. The handler is busy until its thread
// has ended; the pool then deletes it on its next clean-up.
class tcpConnectionHandler : public QThread {
    Q_OBJECT
public:
    // The most bytes handed to the request handler in one call, and the most
    // the socket keeps unread: a peer that sends faster than its lines are
    // carried out waits in TCP instead of in memory.
    static constexpr qint64 kReadChunk = 16 * 1024;
    static constexpr qint64 kReadBuffer = 64 * 1024;

    // idleTimeoutMs: how long the peer may send no complete line before the
    // connection is closed; 0 or less: no limit.
    tcpConnectionHandler(tcprequesthandler *requestHandler, int idleTimeoutMs);
    // Ends the thread (closing the connection when it is still open) and
    // waits for it.
    ~tcpConnectionHandler() override;

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    bool isOpen() const { return m_open; }
    // The peer address as text; empty until a descriptor was taken over.
    QString peerAddress() const;
    // "address:port", the connection's name in the log; empty until then.
    QString peerName() const;

public slots:
    void handleConnection(tSocketDescriptor socketDescriptor);
    void disconnectSocket();

private slots:
    void read();

protected:
    void run() override;

private:
    // Closes a connection this side gives up on (refused peer, idle time).
    void closeNow(const char *reason);
    void closeConnection();
    // Tells the request handler, once, that a taken-over connection ended;
    // the caller holds m_mutex.
    void tellDisconnected();

    mutable QMutex m_mutex; // guards the peer texts and the request-handler calls
    QString m_peer;
    QString m_peerName;
    QTcpSocket *m_socket;   // owned; lives on this thread
    tcprequesthandler *m_requestHandler;
    const int m_idleTimeoutMs;
    QTimer *m_idle = nullptr; // made on this thread once the connection is taken over
    bool m_told = false;    // the request handler heard of the disconnection
    std::atomic<bool> m_busy{true};
    std::atomic<bool> m_open{true};
};
