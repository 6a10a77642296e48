#pragma once

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

class QTcpSocket;
class tcprequesthandler;

// The native descriptor of an accepted connection, as it travels through
// queued signals.
typedef qintptr tSocketDescriptor;

// One accepted connection, served on a thread of its own. The object lives
// on that thread (it moves itself there), and so does its socket, so every
// read and every call into the request handler happens there.
//
// The handler is busy from its creation until its thread has ended. The
// thread ends when the peer goes or the connection is closed: the pool then
// deletes the handler on its next clean-up, so no thread outlives its
// connection for long.
class tcpConnectionHandler : public QThread {
    Q_OBJECT
public:
    explicit tcpConnectionHandler(tcprequesthandler *requestHandler);
    // Ends the thread (closing the connection when it is still open) and
    // waits for it.
    ~tcpConnectionHandler() override;

    bool isBusy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    // The peer address as text; empty until a descriptor was taken over.
    QString peerAddress() const;

public slots:
    void handleConnection(tSocketDescriptor socketDescriptor);
    void disconnectSocket();

private slots:
    void read();

protected:
    void run() override;

private:
    void closeConnection();
    // Tells the request handler, once, that a taken-over connection ended;
    // the caller holds m_mutex.
    void tellDisconnected();

    mutable QMutex m_mutex; // guards the peer text and the request-handler calls
    QString m_peer;
    QTcpSocket *m_socket;   // owned; lives on this thread
    tcprequesthandler *m_requestHandler;
    bool m_told = false;    // the request handler heard of the disconnection
    std::atomic<bool> m_busy{true};
};
