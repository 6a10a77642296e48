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

    // The port the server listens on; only logged.
    int port = 0;

    // The bytes of one read.
    virtual void handleMessage(QTcpSocket *socket, QByteArray data);
    // A connection was taken over.
    virtual void handleConnect(QTcpSocket *socket);
    // The peer went, or the connection is being closed.
    virtual void handleDisConnect(QTcpSocket *socket);
};
