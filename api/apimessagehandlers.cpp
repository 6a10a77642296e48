/*
 * Routes each connection's bytes to its own endpoint through a map keyed by socket. Connections
 * call in from their own threads, so one mutex guards the map, while parsing and posting of
 * commands run outside it. handleMessage adds the entry, readyFor only looks it up, and
 * handleDisConnect unlinks it before the endpoint is deleted.
 */
#include "api/apimessagehandlers.h"

#include "api/apicontroller.h"
#include "api/apilog.h"
#include "api/apimessagehandler.h"

#include <QHostAddress>
#include <QTcpSocket>

ApiMessageHandlers::ApiMessageHandlers(QObject *parent) : tcprequesthandler(parent)
{
    ApiController::instance();
}

ApiMessageHandlers::~ApiMessageHandlers()
{
    // Endpoints live on their connections' threads; the server is closed
    // (and every connection ended) before this goes, which deleted them.
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_endpoints);
}

tcprequesthandler::ReadResult ApiMessageHandlers::handleMessage(QTcpSocket *socket, QByteArray data)
{
    ApiMessageHandler *endpoint = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        endpoint = m_endpoints.value(socket);
        // Lookup and insert share one lock, since another connection's insert may rehash the map
        // in between.
        if (!endpoint) {
            endpoint = new ApiMessageHandler(socket, socket->peerAddress().toString());
            m_endpoints.insert(socket, endpoint);
        }
    }
    // Only this connection's thread uses its endpoint: no lock needed here.
    return endpoint->dispatch(socket, data);
}

bool ApiMessageHandlers::readyFor(QTcpSocket *socket)
{
    QMutexLocker lock(&m_mutex);
    const ApiMessageHandler *endpoint = m_endpoints.value(socket);
    // No endpoint means the socket has sent nothing yet, so no command of it can be waiting.
    return !endpoint || endpoint->readyForMore();
}

void ApiMessageHandlers::handleConnect(QTcpSocket *socket)
{
    const QString peer = apiPeerName(socket);
    API_LOG(Log::DebugLevel, "connected", peer)
        << "reset handler: " << peer << " socket: " << static_cast<void *>(socket);
}

void ApiMessageHandlers::handleDisConnect(QTcpSocket *socket)
{
    ApiMessageHandler *endpoint = nullptr;
    {
        QMutexLocker lock(&m_mutex);
        // Null for a connection that never sent data, which leaves nothing to delete.
        endpoint = m_endpoints.take(socket);
    }
    if (endpoint) {
        API_LOG(Log::DebugLevel, "released", endpoint->peerName())
            << "Release handler: " << static_cast<void *>(endpoint);
        delete endpoint;
    }
}

int ApiMessageHandlers::endpointCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_endpoints.size();
}
