/*
 * Creates, counts and deletes the connection handlers of one server. getConnectionHandler() adds
 * to m_handlers; the timer, prunePeers() and removeHandlersOf() take from it. Each removal first
 * moves handlers out of the list under m_mutex and deletes them after releasing it, since a delete
 * blocks until that handler's thread has ended.
 */
#include "api/tcpconnectionhandlerpool.h"

#include "api/tcpconnectionhandler.h"
#include "core/logger.h"

#include <QDebug>

tcpconnectionhandlerpool::tcpconnectionhandlerpool(tcprequesthandler *requestHandler, int idleTimeoutMs)
    : QObject(nullptr), m_requestHandler(requestHandler), m_idleTimeoutMs(idleTimeoutMs)
{
    m_cleanupTimer.setInterval(1000);
    connect(&m_cleanupTimer, &QTimer::timeout, this, [this] { cleanup(); });
    m_cleanupTimer.start();
}

tcpconnectionhandlerpool::~tcpconnectionhandlerpool()
{
    QList<tcpConnectionHandler *> handlers;
    {
        QMutexLocker lock(&m_mutex);
        handlers.swap(m_handlers);
    }
    qDeleteAll(handlers);
    qDebug("HttpConnectionHandlerPool (%p): destroyed", static_cast<void *>(this));
}

tcpConnectionHandler *tcpconnectionhandlerpool::getConnectionHandler()
{
    QMutexLocker lock(&m_mutex);
    int open = 0;
    // Ended handlers awaiting clean-up take no slot: 31 open and 5 ended ones still allow another,
    // 32 open ones do not.
    for (tcpConnectionHandler *handler : qAsConst(m_handlers))
        open += handler->isOpen() ? 1 : 0;
    if (open >= kMaxConnections)
        return nullptr;
    auto *handler = new tcpConnectionHandler(m_requestHandler, m_idleTimeoutMs);
    handler->setBusy(true);
    m_handlers.append(handler);
    return handler;
}

void tcpconnectionhandlerpool::cleanup(bool force)
{
    QList<tcpConnectionHandler *> gone;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_handlers.size();) {
            // takeAt() shifts the next handler into position i, so i advances only past a handler
            // that stays.
            if (force || !m_handlers.at(i)->isBusy())
                gone.append(m_handlers.takeAt(i));
            else
                ++i;
        }
    }
    // Deleting waits for the threads: outside the lock.
    qDeleteAll(gone);
}

void tcpconnectionhandlerpool::prunePeers()
{
    cleanup(false);
}

void tcpconnectionhandlerpool::removeHandlersOf(const QString &peer)
{
    QList<tcpConnectionHandler *> gone;
    {
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_handlers.size();) {
            // Compares the address without the port, so one call removes all connections from that
            // address.
            if (m_handlers.at(i)->peerAddress() == peer) {
                LOG_INFO() << "delete handler " << peer;
                gone.append(m_handlers.takeAt(i));
            } else {
                ++i;
            }
        }
    }
    qDeleteAll(gone);
}

int tcpconnectionhandlerpool::handlerCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_handlers.size();
}
