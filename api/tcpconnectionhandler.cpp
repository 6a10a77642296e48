/*
 * Serves one accepted connection on its own thread: handleConnection() takes over the descriptor,
 * the socket's readyRead drives read(), which feeds the request handler, and the end of the
 * connection leads to quit(). exec() then returns in run(), and closeConnection() frees the socket
 * and clears m_busy. m_open falls as soon as the end is noticed, while m_busy falls last, because
 * the pool deletes by it. m_mutex is not recursive, so code holding it must not trigger
 * disconnectSocket().
 */
#include "api/tcpconnectionhandler.h"

#include "api/apilog.h"
#include "api/tcprequesthandler.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <unistd.h>

tcpConnectionHandler::tcpConnectionHandler(tcprequesthandler *requestHandler, int idleTimeoutMs)
    : QThread(nullptr), m_socket(new QTcpSocket()), m_requestHandler(requestHandler), m_idleTimeoutMs(idleTimeoutMs)
{
    // Slots run on the thread an object lives in, so both moves are needed for reads to happen
    // here and not on the creator's thread; start() comes last, once the connections are in place.
    moveToThread(this);
    m_socket->moveToThread(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &tcpConnectionHandler::read);
    connect(m_socket, &QTcpSocket::disconnected, this, &tcpConnectionHandler::disconnectSocket);
    start();
}

// quit() makes exec() return, so run() closes the connection by itself, and wait() holds the
// caller until that is done. The delete must therefore come from another thread than the handler's
// own.
tcpConnectionHandler::~tcpConnectionHandler()
{
    const QString peer = peerName();
    API_LOG(Log::DebugLevel, "handler end begin", peer) << "tcpConnectionHandler::~tcpConnectionHandler" << " Begin";
    quit();
    wait();
    API_LOG(Log::DebugLevel, "handler end over", peer) << "tcpConnectionHandler::~tcpConnectionHandler" << " Over";
}

QString tcpConnectionHandler::peerAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_peer;
}

QString tcpConnectionHandler::peerName() const
{
    QMutexLocker lock(&m_mutex);
    return m_peerName;
}

void tcpConnectionHandler::run()
{
    // An exception leaving run() would end the program; caught here, the thread still reaches
    // closeConnection().
    try {
        exec();
    } catch (...) {
        qCritical("HttpConnectionHandler (%p): an uncatched exception occured in the thread", static_cast<void *>(this));
    }
    API_LOG(Log::DebugLevel, "handler close", peerName())
        << static_cast<void *>(this) << " close " << peerAddress() << " "
        << (m_requestHandler ? m_requestHandler->port : 0);
    closeConnection();
}

void tcpConnectionHandler::handleConnection(tSocketDescriptor socketDescriptor)
{
    m_busy = true;
    if (!m_socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCritical("HttpConnectionHandler (%p): cannot initialize socket: %s", static_cast<void *>(this),
                  qPrintable(m_socket->errorString()));
        // m_peer is still empty on this path, so tellDisconnected() stays silent about a
        // connection the request handler never heard of.
        m_open = false;
        // The descriptor is still ours to close; nothing more comes here.
        ::close(int(socketDescriptor));
        quit();
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    m_socket->setReadBufferSize(kReadBuffer);
    {
        QMutexLocker lock(&m_mutex);
        m_peer = m_socket->peerAddress().toString();
        m_peerName = apiPeerName(m_socket);
    }
    if (m_idleTimeoutMs > 0) {
        // Built here and not in the constructor, since this slot runs on the handler's thread and
        // a QTimer can be started only from the thread it lives in.
        m_idle = new QTimer(this);
        m_idle->setSingleShot(true);
        m_idle->setInterval(m_idleTimeoutMs);
        connect(m_idle, &QTimer::timeout, this, [this] { closeNow("no complete line within the idle time"); });
        m_idle->start();
    }
    if (m_requestHandler)
        m_requestHandler->handleConnect(m_socket);
    API_LOG(Log::DebugLevel, "handler start", peerName()) << "tcpConnectionHandler start";
}

void tcpConnectionHandler::read()
{
    bool refused = false;
    {
        QMutexLocker lock(&m_mutex);
        // A piece at a time, so that a pause the request handler asks for
        // takes effect before the rest of what the peer sent is handed over.
        while (m_open && m_socket->bytesAvailable() > 0) {
            if (!m_requestHandler) {
                m_socket->readAll();
                continue;
            }
            if (!m_requestHandler->readyFor(m_socket))
                break;
            // With 40000 bytes waiting, the passes take 16384, 16384 and 7232 bytes, asking
            // readyFor() before each.
            const QByteArray data = m_socket->read(kReadChunk);
            const tcprequesthandler::ReadResult result = m_requestHandler->handleMessage(m_socket, data);
            // Only a read reported as finishing a line restarts the timer; bytes that trickle in
            // without completing one do not extend the time.
            if (result.lineDone && m_idle)
                m_idle->start();
            if (result.close) {
                refused = true;
                break;
            }
        }
    }
    // Outside the lock: closing tells the request handler through
    // disconnectSocket, which takes it.
    if (refused)
        closeNow("the peer broke the protocol");
}

void tcpConnectionHandler::closeNow(const char *reason)
{
    if (!m_open)
        return;
    // The slot is free before the peer can see the end.
    m_open = false;
    API_LOG(Log::InfoLevel, "handler closed", peerName())
        << "tcpConnectionHandler" << "closed the connection of" << peerName() << ":" << reason;
    if (m_idle)
        m_idle->stop();
    // abort() emits disconnected, which runs disconnectSocket() on this same thread and takes
    // m_mutex, so the lock may come only afterwards; m_told keeps the call below from telling
    // twice.
    m_socket->abort();
    {
        QMutexLocker lock(&m_mutex);
        tellDisconnected();
    }
    quit();
}

void tcpConnectionHandler::tellDisconnected()
{
    if (!m_peer.isEmpty() && !m_told && m_requestHandler) {
        m_told = true;
        m_requestHandler->handleDisConnect(m_socket);
    }
}

void tcpConnectionHandler::disconnectSocket()
{
    m_open = false;
    if (m_idle)
        m_idle->stop();
    {
        QMutexLocker lock(&m_mutex);
        // A peer going is routine: a detail for the log file only.
        API_LOG(Log::DebugLevel, "disconnect begin", m_peerName)
            << "tcpConnectionHandler::disconnectSocket" << "disconnect socket begin";
        tellDisconnected();
        API_LOG(Log::DebugLevel, "disconnect over", m_peerName)
            << "tcpConnectionHandler::disconnectSocket" << "disconnect socket over";
    }
    // The connection is over: end the thread, and the pool frees the handler.
    quit();
}

void tcpConnectionHandler::closeConnection()
{
    QMutexLocker lock(&m_mutex);
    API_LOG(Log::DebugLevel, "run close begin", m_peerName) << "tcpConnectionHandler run close begin";
    m_open = false;
    // Cut before abort(), whose disconnected signal would otherwise enter disconnectSocket() and
    // wait forever for the mutex held here.
    disconnect(m_socket, nullptr, this, nullptr);
    tellDisconnected();
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
    delete m_idle;
    m_idle = nullptr;
    m_busy = false;
    API_LOG(Log::DebugLevel, "run close over", m_peerName) << "tcpConnectionHandler run close over";
}
