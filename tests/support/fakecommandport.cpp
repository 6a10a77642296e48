/*
 * Plays a scripted server whose sockets live in a helper object on a worker thread, while the
 * scripts, recorded requests and connection count stay in the front object under its mutex.
 * Incoming bytes are gathered per socket, cut into requests, recorded and matched to a script by
 * their command line. Answers go out through timers on the worker thread, or wait in a list until
 * release. Calls that touch the sockets are passed to that thread and block until done, so they
 * must not come from it.
 */
#include "tests/support/fakecommandport.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

class FakeCommandPortServer : public QObject {
public:
    // m_server is made a child so that moveToThread() takes it along with this object.
    explicit FakeCommandPortServer(FakeCommandPort *owner) : m_owner(owner), m_server(this)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                {
                    QMutexLocker lock(&m_owner->m_mutex);
                    ++m_owner->m_connections;
                }
                connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onData(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listen(const QString &address, quint16 port) { return m_server.listen(QHostAddress(address), port); }

    void release()
    {
        // Set before the held replies go out, so requests read from now on are answered without
        // being held.
        m_released = true;
        const QList<QPair<QPointer<QTcpSocket>, FakeCommandPort::Reply>> held = std::exchange(m_held, {});
        // An entry whose socket has since been deleted is null here and is skipped.
        for (const auto &entry : held) {
            if (entry.first)
                answer(entry.first, entry.second);
        }
    }

private:
    void onData(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request: command line, one argument line, empty line.
        for (;;) {
            int end = -1;
            int from = 0;
            // Three line ends make a request: for "PLAY\r\nx\r\n\r\n" they are found at 4, 7 and
            // 9, from ends at 11, and those 11 bytes are cut off. With fewer, the bytes stay
            // buffered for the next read.
            for (int line = 0; line < 3; ++line) {
                end = buffer.indexOf("\r\n", from);
                if (end < 0)
                    break;
                from = end + 2;
            }
            if (end < 0)
                return;
            const QByteArray request = buffer.left(from);
            buffer.remove(0, from);
            const QByteArray command = request.left(request.indexOf("\r\n"));
            FakeCommandPort::Reply reply;
            bool scripted = false;
            {
                // The reply is copied out under the lock, so a script changed later does not
                // affect this answer.
                QMutexLocker lock(&m_owner->m_mutex);
                m_owner->m_requests.append(request);
                scripted = m_owner->m_replies.contains(command);
                if (scripted)
                    reply = m_owner->m_replies.value(command);
            }
            if (scripted && reply.held && !m_released)
                m_held.append({socket, reply});
            else if (scripted)
                answer(socket, reply);
        }
    }

    void answer(QTcpSocket *socket, const FakeCommandPort::Reply &reply)
    {
        // The client may disconnect during either delay, which deletes the socket, so both timers
        // check the guard before writing.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guard, reply]() {
            if (!guard)
                return;
            if (!reply.first.isEmpty()) {
                guard->write(reply.first);
                guard->flush();
            }
            if (reply.second.isEmpty())
                return;
            // Started only when the first delay is over: with delays of 100 and 50 ms the second
            // piece goes out about 150 ms after the request.
            QTimer::singleShot(reply.secondDelayMs, this, [guard, reply]() {
                if (guard) {
                    guard->write(reply.second);
                    guard->flush();
                }
            });
        });
    }

    FakeCommandPort *m_owner;
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, FakeCommandPort::Reply>> m_held;
    bool m_released = false;
};

FakeCommandPort::FakeCommandPort(const QString &address, quint16 port)
{
    auto *server = new FakeCommandPortServer(this);
    server->moveToThread(&m_thread);
    m_server = server;
    m_thread.start();
    // Blocking keeps the captured references valid and settles m_listening before the constructor
    // returns.
    QMetaObject::invokeMethod(
        server, [&]() { m_listening = server->listen(address, port); }, Qt::BlockingQueuedConnection);
}

FakeCommandPort::~FakeCommandPort()
{
    // The sockets must be deleted in their own thread, and before quit(), while its event loop can
    // still run the call.
    QMetaObject::invokeMethod(m_server, [this]() { delete m_server; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void FakeCommandPort::release()
{
    auto *server = static_cast<FakeCommandPortServer *>(m_server);
    QMetaObject::invokeMethod(server, [server]() { server->release(); }, Qt::BlockingQueuedConnection);
}

void FakeCommandPort::setReply(const QByteArray &command, const Reply &reply)
{
    QMutexLocker lock(&m_mutex);
    m_replies.insert(command, reply);
}

QList<QByteArray> FakeCommandPort::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<QByteArray> FakeCommandPort::commands() const
{
    QList<QByteArray> list;
    // requests() locks and returns a copy; holding m_mutex here as well would deadlock, since it
    // is not recursive.
    for (const QByteArray &request : requests())
        list.append(request.left(request.indexOf("\r\n")));
    return list;
}

int FakeCommandPort::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

void FakeCommandPort::clear()
{
    // Scripts and held replies stay in place.
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_connections = 0;
}
