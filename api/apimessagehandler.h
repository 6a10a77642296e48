#pragma once

#include "connect/channellinebuffer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
class ApiController;

// The API's end of one connection. It lives on the connection's thread:
// received bytes are joined into lines (a line may arrive in any number of
// reads), each line's commands go to the controller, and the reply lines the
// controller sends for this connection, or for everyone, are written to the
// socket.
class ApiMessageHandler : public QObject {
    Q_OBJECT
public:
    // A line longer than this closes the connection.
    static constexpr int kMaxLineBytes = ChannelLineBuffer::kMaxPending;

    ApiMessageHandler(QTcpSocket *socket, const QString &peerAddress);
    ~ApiMessageHandler() override;

    // This connection's tag on replies; never 0 (0 addresses everyone).
    quint64 id() const { return m_id; }

    // Takes the bytes of one read. False when a line was too long: the
    // connection is to be closed.
    bool dispatch(QTcpSocket *socket, const QByteArray &data);

public slots:
    // Writes a reply line when it is meant for this connection (target is
    // its id) or for everyone (target 0).
    void write(QByteArray Data, quint64 target);

private:
    void dispatchLine(const QByteArray &line);

    ApiController *m_controller;
    QTcpSocket *m_socket;
    QString m_peerAddress;
    quint64 m_id;
    ChannelLineBuffer m_lines;
};
