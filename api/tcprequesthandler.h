#pragma once

#include <QByteArray>
#include <QObject>

class QTcpSocket;

// How a connection hands its traffic upward. Every call comes from the
// thread of the connection it names, with that connection's socket.
class tcprequesthandler : public QObject {
    Q_OBJECT
public:
    explicit tcprequesthandler(QObject *parent = nullptr) : QObject(parent) {}

    // What the connection does after handing over one read.
    struct ReadResult {
        // At least one complete line came in: the connection's idle time
        // starts again.
        bool lineDone = false;
        // The peer broke the protocol: close the connection at once and hand
        // over nothing more of it.
        bool close = false;
    };

    // The port the server listens on; only logged.
    int port = 0;

    // The bytes of one read. The base version takes any bytes as activity.
    virtual ReadResult handleMessage(QTcpSocket *socket, QByteArray data);
    // False while the request handler wants no more bytes of this connection
    // for now; it emits the socket's readyRead (queued) when it does again.
    // Until then the bytes wait in the socket and, past its read buffer, in
    // TCP, which slows the peer down. The base version always takes more.
    virtual bool readyFor(QTcpSocket *socket);
    // A connection was taken over.
    virtual void handleConnect(QTcpSocket *socket);
    // The peer went, or the connection is being closed.
    virtual void handleDisConnect(QTcpSocket *socket);
};
