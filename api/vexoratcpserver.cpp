/*
 * Accepts loopback connections and passes each descriptor to a pooled handler on that handler's
 * own thread. listen() creates the pool, incomingConnection() draws handlers from it, and close()
 * stops accepting before deleting it, which waits for every handler thread to end.
 */
#include "api/vexoratcpserver.h"

#include "api/apilog.h"
#include "api/tcpconnectionhandlerpool.h"
#include "api/tcprequesthandler.h"
#include "core/logger.h"

#include <unistd.h>

VexoraTCPServer::VexoraTCPServer(tcprequesthandler *requestHandler, int idleTimeoutMs)
    : QTcpServer(nullptr), m_requestHandler(requestHandler), m_idleTimeoutMs(idleTimeoutMs)
{
    qRegisterMetaType<tSocketDescriptor>("tSocketDescriptor");
}

VexoraTCPServer::~VexoraTCPServer()
{
    close();
}

void VexoraTCPServer::listen(int port)
{
    m_port = port;
    // Made before listening starts, because incomingConnection() refuses connections while there
    // is no pool; a second listen() keeps the existing one.
    if (!m_pool)
        m_pool = new tcpconnectionhandlerpool(m_requestHandler, m_idleTimeoutMs);
    if (m_requestHandler)
        m_requestHandler->port = port;
    if (QTcpServer::listen(QHostAddress::LocalHost, quint16(port))) {
        LOG_DEBUG() << QString::asprintf("HttpListener: Listening on port %i", int(serverPort()));
    } else {
        LOG_DEBUG() << QString::asprintf("HttpListener: Cannot bind on port %i: %s", port,
                                         qPrintable(errorString()));
    }
}

void VexoraTCPServer::close()
{
    QTcpServer::close();
    delete m_pool;
    m_pool = nullptr;
}

void VexoraTCPServer::removePeerHandlers(const QString &peer)
{
    if (m_pool)
        m_pool->removeHandlersOf(peer);
}

void VexoraTCPServer::cleanupPool()
{
    // Forced, so open connections are cut too, while the server goes on listening.
    if (m_pool)
        m_pool->cleanup(true);
}

int VexoraTCPServer::handlerCount() const
{
    return m_pool ? m_pool->handlerCount() : 0;
}

void VexoraTCPServer::incomingConnection(qintptr socketDescriptor)
{
    tcpConnectionHandler *handler = m_pool ? m_pool->getConnectionHandler() : nullptr;
    if (!handler) {
        API_LOG(Log::WarnLevel, "too many connections", QString())
            << "VexoraTCPServer::incomingConnection" << "too many connections, refused";
        ::close(int(socketDescriptor));
        return;
    }
    // The link lasts for one emit, so no other handler receives this descriptor. The handler lives
    // on its own thread, so the call is queued there, and the disconnect does not withdraw it.
    connect(this, &VexoraTCPServer::handleConnection, handler, &tcpConnectionHandler::handleConnection);
    emit handleConnection(socketDescriptor);
    disconnect(this, &VexoraTCPServer::handleConnection, handler, &tcpConnectionHandler::handleConnection);
    m_pool->prunePeers();
}
