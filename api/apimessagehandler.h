#pragma once

#include "api/tcprequesthandler.h"
#include "connect/channellinebuffer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;
class ApiController;

// The API's end of one connection. It lives on the connection's thread:
// received bytes are joined into lines (a line may arrive in any number of
// reads), each line's commands go to the controller, and the reply lines the
// controller sends for this connection, or for everyone, are written to the
// socket.
//
// Only a program that speaks the API is served. The first thing a
// connection sends must open a JSON object; anything else (an HTTP request
// that a web page sends to this port, say) closes it at once, and so does a
// later line that is not JSON: nothing read on it after that is carried out.
// A peer that sends faster than its commands run is slowed down through TCP,
// and one that does not read its replies is cut off.
class ApiMessageHandler : public QObject {
    Q_OBJECT
public:
    // A line longer than this closes the connection.
    static constexpr int kMaxLineBytes = ChannelLineBuffer::kMaxPending;
    // Commands handed to the controller and not yet carried out, at most;
    // at this many the connection reads nothing more until half are done.
    static constexpr int kMaxPendingCommands = 64;
    // Reply bytes waiting for the peer to read them, at most; a reply that
    // would go beyond closes the connection.
    static constexpr qint64 kMaxUnsentBytes = 256 * 1024;

    ApiMessageHandler(QTcpSocket *socket, const QString &peerAddress);
    ~ApiMessageHandler() override;

    // This connection's tag on replies; never 0 (0 addresses everyone).
    quint64 id() const { return m_id; }
    // "address:port" of the connection, its name in the log.
    const QString &peerName() const { return m_peerName; }

    // Takes the bytes of one read; says whether a line was complete and
    // whether the connection is to be closed.
    tcprequesthandler::ReadResult dispatch(QTcpSocket *socket, const QByteArray &data);
    // False while kMaxPendingCommands of this connection's commands wait.
    bool readyForMore() const;

public slots:
    // Writes a reply line when it is meant for this connection (target is
    // its id) or for everyone (target 0).
    void write(QByteArray Data, quint64 target);

private:
    struct CommandGate;

    // False when the line is not JSON.
    bool dispatchLine(const QByteArray &line);
    // False when the stream does not open a JSON object.
    bool checkOpening(const QByteArray &data);
    // Closes the connection from within a write: later, on this thread's
    // event loop, since closing deletes this endpoint.
    void refuseLater(const char *reason);

    ApiController *m_controller;
    QTcpSocket *m_socket;
    QString m_peerAddress;
    QString m_peerName; // "address:port": this connection in the log
    quint64 m_id;
    ChannelLineBuffer m_lines;
    std::shared_ptr<CommandGate> m_gate;
    bool m_opened = false;  // the stream opened a JSON object
    bool m_started = false; // some byte of the stream was seen
    bool m_refused = false; // the connection is being closed: nothing more is read or written
};
