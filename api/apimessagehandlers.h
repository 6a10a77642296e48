#pragma once

#include "api/tcprequesthandler.h"

#include <QHash>
#include <QMutex>

class ApiMessageHandler;

// The request handler of the local control API: one endpoint per
// connection, made when the connection first sends data and deleted when it
// goes. Replies to a command go back on the connection that sent it; notices
// nobody asked for go to every open connection.
//
// Build it on the GUI thread: the controller it creates lives on the thread
// that builds it and drives a preview window.
class ApiMessageHandlers : public tcprequesthandler {
public:
    explicit ApiMessageHandlers(QObject *parent = nullptr);
    ~ApiMessageHandlers() override;

    ReadResult handleMessage(QTcpSocket *socket, QByteArray data) override;
    bool readyFor(QTcpSocket *socket) override;
    void handleConnect(QTcpSocket *socket) override;
    void handleDisConnect(QTcpSocket *socket) override;

    int endpointCount() const;

private:
    QHash<QTcpSocket *, ApiMessageHandler *> m_endpoints;
    mutable QMutex m_mutex;
};
