#include "connect/fileserver.h"

#include "core/logger.h"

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
constexpr int kMaxConnections = 16;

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

// The bytes a "Range" header asks for, for a file of `size` bytes.
enum class RangeKind { Whole, Part, Unsatisfiable };

bool parseNumber(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    *value = text.toLongLong();
    return true;
}

// One range of bytes ("bytes=first-last", "bytes=first-", "bytes=-suffix").
// Anything else, several ranges included, is ignored and the whole file goes.
RangeKind parseRange(const QByteArray &header, qint64 size, qint64 *first, qint64 *last)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes=") || value.contains(','))
        return RangeKind::Whole;
    const QByteArray spec = value.mid(6).trimmed();
    const int dash = spec.indexOf('-');
    if (dash < 0)
        return RangeKind::Whole;
    const QByteArray from = spec.left(dash).trimmed();
    const QByteArray to = spec.mid(dash + 1).trimmed();
    qint64 a = 0, b = 0;
    if (from.isEmpty()) {
        if (!parseNumber(to, &b))
            return RangeKind::Whole;
        if (b == 0 || size == 0)
            return RangeKind::Unsatisfiable;
        *first = b >= size ? 0 : size - b;
        *last = size - 1;
        return RangeKind::Part;
    }
    if (!parseNumber(from, &a))
        return RangeKind::Whole;
    if (to.isEmpty()) {
        b = size - 1;
    } else if (!parseNumber(to, &b) || b < a) {
        return RangeKind::Whole;
    }
    if (a >= size)
        return RangeKind::Unsatisfiable;
    *first = a;
    *last = qMin(b, size - 1);
    return RangeKind::Part;
}

// One connection: reads one request head, answers it and closes.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, const FileServer &server, QObject *parent)
        : QObject(parent), m_socket(socket), m_server(server)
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
        if (!m_server.isAllowedPeer(m_socket->peerAddress())) {
            LOG_WARN() << "FileServer" << "refused a connection from" << m_socket->peerAddress().toString();
            respond(403);
            return;
        }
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
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> request = lines.first().trimmed().split(' ');
        if (request.size() != 3 || !request.at(2).startsWith("HTTP/1.")) {
            respond(400);
            return;
        }
        const QByteArray &method = request.at(0);
        const bool head_only = method == "HEAD";
        if (method != "GET" && !head_only) {
            LOG_WARN() << "FileServer" << "refused the method" << method;
            respond(405, {"Allow: GET, HEAD"});
            return;
        }
        QByteArray range;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "range")
                range = line.mid(colon + 1);
        }

        QString path;
        QByteArray mimeType;
        if (!m_server.lookup(m_socket->peerAddress(), request.at(1), &path, &mimeType)) {
            LOG_WARN() << "FileServer" << "refused the path" << request.at(1);
            respond(404);
            return;
        }
        // The path the user picked, as it is now; a folder that took its
        // place is not served.
        m_file.setFileName(path);
        if (!QFileInfo(path).isFile() || !m_file.open(QIODevice::ReadOnly)) {
            LOG_WARN() << "FileServer" << "cannot read" << path;
            respond(404);
            return;
        }
        const qint64 size = m_file.size();
        qint64 first = 0, last = size - 1;
        int status = 200;
        QList<QByteArray> headers{"Content-Type: " + mimeType, "Accept-Ranges: bytes"};
        switch (parseRange(range, size, &first, &last)) {
        case RangeKind::Whole:
            break;
        case RangeKind::Part:
            status = 206;
            headers << "Content-Range: bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                           + QByteArray::number(size);
            break;
        case RangeKind::Unsatisfiable:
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
                if (connections.children().size() >= kMaxConnections) {
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                new Connection(socket, m_owner, &connections);
            }
        });
        exec();
        server.close();
    }

private:
    FileServer &m_owner;
    const int m_firstPort;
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
