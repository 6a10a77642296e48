/*
 * Builds the command-port requests and carries them over blocking sockets. A caller gets a socket
 * from open() and passes it to exchange() once or several times; each exchange writes, waits once
 * and reads through readBoundedReply(), which enforces the size limit. checkPassword() is the
 * whole sequence in one call. startOneShot() supplies a worker thread on which such blocking work
 * can run.
 */
#include "connect/cmdport.h"

#include <QDebug>
#include <QTcpSocket>
#include <QThread>

namespace cmdport {

QByteArray passwordConfigRequest()
{
    return QByteArrayLiteral("GETPASSWORDCONFIG\r\nvexora\r\n\r\n");
}

QByteArray serverInfoRequest()
{
    return QByteArrayLiteral("getServerInfo\r\n1\r\n\r\n");
}

QByteArray listenedPortRequest()
{
    return QByteArrayLiteral("getListenedPort \r\n1\r\n\r\n");
}

QByteArray checkPasswordRequest(const QString &password)
{
    return QByteArrayLiteral("CHECKPASSWORD\r\n") + password.toUtf8() + QByteArrayLiteral("\r\n\r\n");
}

QString replyText(const QByteArray &bytes)
{
    const int zero = bytes.indexOf('\0');
    // indexOf() gives -1 when there is no zero byte, and then the whole reply counts. For example,
    // "ok", a zero byte and "xyz" give "ok".
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

std::unique_ptr<QTcpSocket> open(const QString &ip, int connectWaitMs, quint16 port)
{
    std::unique_ptr<QTcpSocket> socket(new QTcpSocket);
    // The one byte above the limit leaves room for the extra byte by which readBoundedReply()
    // recognises a reply that is too long.
    socket->setReadBufferSize(kMaxReplyBytes + 1);
    socket->connectToHost(ip, port, QIODevice::ReadWrite);
    if (!socket->waitForConnected(connectWaitMs))
        return nullptr;
    return socket;
}

QString exchange(QTcpSocket *socket, const QByteArray &request, int replyWaitMs, bool *dataArrived)
{
    socket->write(request);
    socket->flush();
    // One wait and one read: a reply that comes in pieces is judged on what
    // had arrived by then.
    const bool arrived = socket->waitForReadyRead(replyWaitMs);
    if (dataArrived)
        *dataArrived = arrived;
    return replyText(readBoundedReply(socket));
}

QByteArray readBoundedReply(QTcpSocket *socket, bool *refused)
{
    // Asking for one byte more than allowed tells a full reply from an oversized one: 16384 bytes
    // pass, 16385 are refused.
    const QByteArray bytes = socket->read(kMaxReplyBytes + 1);
    const bool tooLong = bytes.size() > kMaxReplyBytes;
    if (refused)
        *refused = tooLong;
    if (!tooLong)
        return bytes;
    qWarning("cmdport: a reply of more than %d bytes was refused, connection closed", kMaxReplyBytes);
    socket->abort();
    return QByteArray();
}

int checkPassword(const QString &ip, const QString &password, int connectWaitMs, int replyWaitMs)
{
    const std::unique_ptr<QTcpSocket> socket = open(ip, connectWaitMs);
    if (!socket)
        return -1;
    qDebug("start send password...");
    bool arrived = false;
    const QString reply = exchange(socket.get(), checkPasswordRequest(password), replyWaitMs, &arrived);
    qDebug("ret: %d", arrived ? 1 : 0);
    qDebug() << reply;
    socket->close();
    // A wait that timed out leaves the reply empty, so it ends as -1 like a refusal.
    return reply.contains(QLatin1String("success")) ? 1 : -1;
}

QThread *startOneShot(std::function<void()> job)
{
    QThread *thread = new QThread;
    // started() runs the job on the new thread itself (direct connection);
    // quitting before the event loop has started makes exec() return at once.
    QObject::connect(
        thread, &QThread::started, thread,
        [job = std::move(job)]() {
            job();
            QThread::currentThread()->quit();
        },
        Qt::DirectConnection);
    // The returned pointer is good only until this deletion has run, so a caller must not keep it
    // beyond the job.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
    return thread;
}

} // namespace cmdport
