#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class QTcpServer;

// A receiver's command port on loopback, on a thread of its own so that the
// blocking exchanges of the code under test can run on any thread. Each
// request (a command line, one argument line and an empty line) is recorded
// and answered as scripted for its command; unscripted commands get no answer.
class FakeCommandPort {
public:
    struct Reply {
        QByteArray first;          // sent after delayMs
        int delayMs = 0;
        QByteArray second;         // sent secondDelayMs after the first piece
        int secondDelayMs = 0;
        // Kept back until release(): the exchange under test surely waits
        // for it however slow the machine, for as long as the test wants.
        bool held = false;
    };

    explicit FakeCommandPort(const QString &address = QStringLiteral("127.0.0.1"), quint16 port = 8121);
    ~FakeCommandPort();

    bool isListening() const { return m_listening; }
    void setReply(const QByteArray &command, const Reply &reply);
    void setReply(const QByteArray &command, const QByteArray &text)
    {
        Reply reply;
        reply.first = text;
        setReply(command, reply);
    }

    // Whole requests in arrival order, and the connections accepted so far.
    QList<QByteArray> requests() const;
    QList<QByteArray> commands() const;
    int connectionCount() const;
    void clear();
    // Sends the held replies of the requests that have come so far (their
    // delays count from here), and lets later ones through at once.
    void release();

private:
    friend class FakeCommandPortServer;
    QThread m_thread;
    bool m_listening = false;
    mutable QMutex m_mutex;
    QHash<QByteArray, Reply> m_replies;
    QList<QByteArray> m_requests;
    int m_connections = 0;
    QObject *m_server = nullptr;
};
