#include "api/tcpconnectionhandler.h"

#include "api/tcprequesthandler.h"
#include "core/logger.h"

#include <QDebug>
#include <QHostAddress>
#include <QTcpSocket>

#include <unistd.h>

tcpConnectionHandler::tcpConnectionHandler(tcprequesthandler *requestHandler)
    : QThread(nullptr), m_socket(new QTcpSocket()), m_requestHandler(requestHandler)
{
    moveToThread(this);
    m_socket->moveToThread(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &tcpConnectionHandler::read);
    connect(m_socket, &QTcpSocket::disconnected, this, &tcpConnectionHandler::disconnectSocket);
    start();
}

tcpConnectionHandler::~tcpConnectionHandler()
{
    LOG_DEBUG() << "tcpConnectionHandler::~tcpConnectionHandler" << " Begin";
    quit();
    wait();
    LOG_DEBUG() << "tcpConnectionHandler::~tcpConnectionHandler" << " Over";
}

QString tcpConnectionHandler::peerAddress() const
{
    QMutexLocker lock(&m_mutex);
    return m_peer;
}

void tcpConnectionHandler::run()
{
    try {
        exec();
    } catch (...) {
        qCritical("HttpConnectionHandler (%p): an uncatched exception occured in the thread", static_cast<void *>(this));
    }
    LOG_DEBUG() << static_cast<void *>(this) << " close " << peerAddress() << " "
                << (m_requestHandler ? m_requestHandler->port : 0);
    closeConnection();
}

void tcpConnectionHandler::handleConnection(tSocketDescriptor socketDescriptor)
{
    m_busy = true;
    if (!m_socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        qCritical("HttpConnectionHandler (%p): cannot initialize socket: %s", static_cast<void *>(this),
                  qPrintable(m_socket->errorString()));
        // The descriptor is still ours to close; nothing more comes here.
        ::close(int(socketDescriptor));
        quit();
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    {
        QMutexLocker lock(&m_mutex);
        m_peer = m_socket->peerAddress().toString();
    }
    if (m_requestHandler)
        m_requestHandler->handleConnect(m_socket);
    LOG_DEBUG() << "tcpConnectionHandler start";
}

void tcpConnectionHandler::read()
{
    QMutexLocker lock(&m_mutex);
    while (m_socket->bytesAvailable() > 0) {
        const QByteArray data = m_socket->readAll();
        if (m_requestHandler)
            m_requestHandler->handleMessage(m_socket, data);
    }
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
    {
        QMutexLocker lock(&m_mutex);
        LOG_ERROR() << "tcpConnectionHandler::disconnectSocket" << "disconnect socket begin";
        tellDisconnected();
        LOG_ERROR() << "tcpConnectionHandler::disconnectSocket" << "disconnect socket over";
    }
    // The connection is over: end the thread, and the pool frees the handler.
    quit();
}

void tcpConnectionHandler::closeConnection()
{
    QMutexLocker lock(&m_mutex);
    LOG_DEBUG() << "tcpConnectionHandler run close begin";
    disconnect(m_socket, nullptr, this, nullptr);
    tellDisconnected();
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
    m_busy = false;
    LOG_DEBUG() << "tcpConnectionHandler run close over";
}
