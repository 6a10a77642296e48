#include "connect/fileserver.h"

#include "connect/fileserverrequest.h"
#include "core/logger.h"
#include "core/ratelimitedlog.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <sys/socket.h>

namespace {

constexpr int kLastPort = 65535;
// A request head (request line and header lines) may hold this much.
constexpr int kMaxHead = 16 * 1024;
// The file goes out in pieces of this size, with at most four waiting.
constexpr qint64 kChunk = 64 * 1024;
// A connection that neither sends nor takes anything for this long goes.
constexpr int kIdleMs = 30000;
// After the answer, how long the peer has to close its side.
constexpr int kLingerMs = 2000;
// Connections of the allowed peer at most; nobody else gets one.
constexpr int kMaxConnections = 16;

// What peers make the server log: per source address and kind of line 20
// lines at once, then one a second; all together 100, then two a second
// (a stranger on the network may connect hundreds of times a second).
LogRateLimiter::Limits logLimits()
{
    LogRateLimiter::Limits limits; // per pair, the defaults
    limits.overallBurst = 100;
    limits.overallRefill = std::chrono::milliseconds(500);
    return limits;
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
    }
}

// A connection from anyone but the allowed peer: a 403, as far as it gets
// out, and closed at once, so that strangers never hold a connection slot.
void refuseStranger(QTcpSocket *socket, RateLimitedLog &log)
{
    const QString peer = socket->peerAddress().toString();
    LOG_LIMITED(log, Log::WarnLevel, "refused a connection", peer)
        << "FileServer" << "refused a connection from" << peer;
    socket->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    socket->flush();
    socket->abort();
    delete socket;
}

// One connection of the allowed peer: reads one request head, answers it
// and closes.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, const FileServer &server, RateLimitedLog &log, QObject *parent)
        : QObject(parent), m_socket(socket), m_server(server), m_log(log), m_peer(socket->peerAddress().toString())
    {
        m_socket->setParent(this);
        m_idle.setSingleShot(true);
        m_idle.setInterval(kIdleMs);
        connect(&m_idle, &QTimer::timeout, this, [this] {
            m_socket->abort();
            deleteLater();
        });
        connect(m_socket, &QTcpSocket::readyRead, this, &Connection::readHead);
        connect(m_socket, &QTcpSocket::bytesWritten, this, &Connection::sendMore);
        connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        m_idle.start();
        readHead();
    }

private:
    void readHead()
    {
        if (m_answered) {
            // Whatever else comes (a body, a second request) is not read.
            m_socket->readAll();
            return;
        }
        m_idle.start();
        m_head += m_socket->read(kMaxHead + 4 - m_head.size());
        const int end = m_head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_head.size() > kMaxHead)
                respond(431);
            return;
        }
        handle(m_head.left(end));
    }

    void handle(const QByteArray &head)
    {
        const FileServerRequest request = parseFileServerRequest(head);
        if (request.status == 405) {
            LOG_LIMITED(m_log, Log::WarnLevel, "refused the method", m_peer)
                << "FileServer" << "refused the method" << request.method;
            respond(405, {"Allow: GET, HEAD"});
            return;
        }
        if (request.status != 0) {
            respond(request.status);
            return;
        }
        const bool head_only = request.headOnly;

        QString path;
        QByteArray mimeType;
        if (!m_server.lookup(m_socket->peerAddress(), request.path, &path, &mimeType)) {
            LOG_LIMITED(m_log, Log::WarnLevel, "refused the path", m_peer)
                << "FileServer" << "refused the path" << request.path;
            respond(404);
            return;
        }
        // The path the user picked, as it is now; a folder that took its
        // place is not served.
        m_file.setFileName(path);
        if (!QFileInfo(path).isFile() || !m_file.open(QIODevice::ReadOnly)) {
            LOG_LIMITED(m_log, Log::WarnLevel, "cannot read", m_peer) << "FileServer" << "cannot read" << path;
            respond(404);
            return;
        }
        const qint64 size = m_file.size();
        qint64 first = 0, last = size - 1;
        int status = 200;
        QList<QByteArray> headers{"Content-Type: " + mimeType, "Accept-Ranges: bytes"};
        const ByteRange range = parseByteRange(request.range, size);
        switch (range.kind) {
        case ByteRange::Whole:
            break;
        case ByteRange::Part:
            status = 206;
            first = range.first;
            last = range.last;
            headers << "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                           + QByteArray::number(size);
            break;
        case ByteRange::Unsatisfiable:
            respond(416, {"Content-Range: bytes */" + QByteArray::number(size)});
            return;
        }
        const qint64 length = size == 0 ? 0 : last - first + 1;
        if (!m_file.seek(first)) {
            respond(404);
            return;
        }
        m_remaining = head_only ? 0 : length;
        respond(status, headers, length);
    }

    // The status line and headers; the body (when there is one) follows
    // through sendMore.
    void respond(int status, const QList<QByteArray> &headers = {}, qint64 length = 0)
    {
        m_answered = true;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
        for (const QByteArray &h : headers)
            out += h + "\r\n";
        out += "Content-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
        m_socket->write(out);
        sendMore();
    }

    void sendMore()
    {
        if (!m_answered)
            return;
        m_idle.start();
        while (m_remaining > 0 && m_socket->bytesToWrite() < 4 * kChunk) {
            const QByteArray piece = m_file.read(qMin(kChunk, m_remaining));
            if (piece.isEmpty()) {
                // The file became shorter than announced: the peer sees the
                // connection end early rather than wrong bytes.
                LOG_WARN() << "FileServer" << "the file ended early" << m_file.fileName();
                m_socket->abort();
                deleteLater();
                return;
            }
            m_remaining -= piece.size();
            m_socket->write(piece);
        }
        if (m_remaining == 0 && m_socket->bytesToWrite() == 0 && !m_lingering)
            linger();
    }

    // The answer is out: this side ends its stream and waits a little for
    // the peer to close. Closing at once while the peer's request bytes are
    // unread (or still on their way) would reset the connection, and the
    // peer could lose the answer.
    void linger()
    {
        m_lingering = true;
        ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
        m_socket->readAll();
        m_idle.start(kLingerMs);
    }

    QTcpSocket *m_socket;
    const FileServer &m_server;
    RateLimitedLog &m_log;
    const QString m_peer;
    QTimer m_idle;
    QByteArray m_head;
    bool m_answered = false;
    bool m_lingering = false;
    QFile m_file;
    qint64 m_remaining = 0;
};

} // namespace

// The server's thread: listens, then runs its event loop; every object of
// the server lives and dies on it.
class FileServer::Thread : public QThread {
public:
    Thread(FileServer &owner, int firstPort) : m_owner(owner), m_firstPort(firstPort) {}

    // Waits until the thread has its port, or knows it has none.
    int waitForPort()
    {
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        QTcpServer server;
        for (int port = m_firstPort; port <= kLastPort; ++port) {
            if (server.listen(QHostAddress::AnyIPv4, quint16(port))) {
                m_port = port;
                break;
            }
        }
        m_ready.release();
        if (!m_port)
            return;
        QObject connections;
        QObject::connect(&server, &QTcpServer::newConnection, &connections, [&] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                if (!m_owner.isAllowedPeer(socket->peerAddress())) {
                    refuseStranger(socket, m_log);
                    continue;
                }
                if (connections.children().size() >= kMaxConnections) {
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                new Connection(socket, m_owner, m_log, &connections);
            }
        });
        exec();
        server.close();
    }

private:
    FileServer &m_owner;
    const int m_firstPort;
    RateLimitedLog m_log{"FileServer", logLimits()};
    QSemaphore m_ready;
    int m_port = 0;
};

FileServer::FileServer() = default;

FileServer::~FileServer()
{
    stop();
}

bool FileServer::start(int firstPort, QString *error)
{
    if (m_thread)
        return true;
    if (firstPort < 1 || firstPort > kLastPort) {
        if (error)
            *error = QStringLiteral("no port from %1 to %2").arg(firstPort).arg(kLastPort);
        return false;
    }
    auto thread = std::make_unique<Thread>(*this, firstPort);
    thread->start();
    const int port = thread->waitForPort();
    if (!port) {
        thread->wait();
        if (error)
            *error = QStringLiteral("no free port from %1 to %2").arg(firstPort).arg(kLastPort);
        LOG_ERROR() << "FileServer::start" << "no free port from" << firstPort << "to" << kLastPort;
        return false;
    }
    m_port = port;
    m_thread = std::move(thread);
    LOG_INFO() << "FileServer::start" << "listening on port" << port;
    return true;
}

void FileServer::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    m_thread.reset();
    m_port = 0;
}

bool FileServer::isRunning() const
{
    return m_thread != nullptr;
}

int FileServer::port() const
{
    return m_port;
}

void FileServer::addFile(const QString &absolutePath, const QString &mimeType)
{
    const QByteArray type = mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : mimeType.toUtf8();
    QMutexLocker lock(&m_mutex);
    m_files.insert('/' + absolutePath.toUtf8(), type);
}

void FileServer::setAllowedPeer(const QHostAddress &peer)
{
    QMutexLocker lock(&m_mutex);
    m_peer = peer;
}

bool FileServer::isAllowedPeer(const QHostAddress &peer) const
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4); // also an IPv4-mapped IPv6 address
    QMutexLocker lock(&m_mutex);
    if (m_peer.isNull())
        return false;
    return isV4 ? QHostAddress(v4) == m_peer : peer == m_peer;
}

bool FileServer::lookup(const QHostAddress &peer, const QByteArray &requestPath, QString *path,
                        QByteArray *mimeType) const
{
    QByteArray decoded;
    if (!requestPath.startsWith('/') || !percentDecode(requestPath, &decoded) || !isAllowedPeer(peer))
        return false;
    QMutexLocker lock(&m_mutex);
    const auto it = m_files.constFind(decoded);
    if (it == m_files.constEnd())
        return false;
    *path = QString::fromUtf8(decoded.mid(1));
    *mimeType = it.value();
    return true;
}

bool FileServer::percentDecode(const QByteArray &source, QByteArray *decoded)
{
    const auto hex = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    decoded->clear();
    decoded->reserve(source.size());
    for (int i = 0; i < source.size(); ++i) {
        if (source.at(i) != '%') {
            decoded->append(source.at(i));
            continue;
        }
        if (i + 2 >= source.size() || hex(source.at(i + 1)) < 0 || hex(source.at(i + 2)) < 0)
            return false;
        decoded->append(char(hex(source.at(i + 1)) * 16 + hex(source.at(i + 2))));
        i += 2;
    }
    return true;
}
