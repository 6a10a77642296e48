#include "connect/socketowner.h"

#include "core/logger.h"
#include "core/socketporttool.h"
#include "platform/clock.h"

#include <QTcpSocket>
#include <QThread>

SocketOwner::SocketOwner(const QString &ip) : SocketOwner(ip, Timing()) {}

SocketOwner::SocketOwner(const QString &ip, const Timing &timing)
    : m_timing(timing), m_address(ip), m_port(quint16(socketPortTool::instance()->getMessengerPort()))
{
}

SocketOwner::~SocketOwner()
{
    stop();
}

void SocketOwner::write(QByteArray data)
{
    data.replace('\n', QByteArray());
    data.append('\n');
    QMutexLocker lock(&m_mutex);
    if (m_queue.size() >= kMaxQueuedLines) {
        // One log line per connection, not one per line.
        if (!m_dropLogged) {
            m_dropLogged = true;
            LOG_WARN() << "SocketOwner::write" << "the receiver takes nothing, lines dropped";
        }
        return;
    }
    m_queue.append(data);
}

int SocketOwner::queuedLines()
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

void SocketOwner::connectServer(QString ip)
{
    QMutexLocker lock(&m_addressMutex);
    m_address = ip;
}

void SocketOwner::disconnectServer()
{
    // The socket belongs to the worker thread: the send loop acts on the
    // request at its next pass.
    m_disconnectRequested = true;
}

QString SocketOwner::currentAddress()
{
    QMutexLocker lock(&m_addressMutex);
    return m_address;
}

void SocketOwner::discardQueue()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_dropLogged = false;
}

void SocketOwner::waitSince(quint32 since, int ms)
{
    const quint32 elapsed = plat::tickCountMs() - since;
    if (isWorking() && elapsed < quint32(ms))
        stopToken().sleep(int(quint32(ms) - elapsed));
}

void SocketOwner::detachReceivers()
{
    // Waits for a handing-up in progress; none starts after this.
    QMutexLocker lock(&m_handUpMutex);
    m_detached = true;
    disconnect(this, &SocketOwner::receCmd, nullptr, nullptr);
    disconnect(this, &SocketOwner::socketConnectSignal, nullptr, nullptr);
}

void SocketOwner::read()
{
    LOG_DEBUG() << "SocketOwner::read" << " currentThreadId" << QThread::currentThreadId();
    if (!m_socket || m_socket->bytesAvailable() <= 0)
        return;
    const QByteArray ready = m_lines.feed(m_socket->readAll());
    if (ready.isEmpty())
        return;
    QMutexLocker lock(&m_handUpMutex);
    if (!m_detached)
        emit receCmd(QString::fromUtf8(ready));
}

void SocketOwner::run()
{
    LOG_DEBUG() << "SocketOwner::run" << QThread::currentThreadId();
    bool firstAttempt = true;
    quint32 attemptStart = 0;
    while (isWorking()) {
        // A refusing receiver fails an attempt at once; without this pause
        // the loop would spin and fill the log with failed attempts.
        if (!firstAttempt) {
            waitSince(attemptStart, m_timing.attemptSpacingMs);
            if (!isWorking())
                break;
        }
        firstAttempt = false;
        attemptStart = plat::tickCountMs();

        const QString address = currentAddress();
        LOG_DEBUG() << "SocketOwner::run" << "current_ip " << address;
        m_socket = new QTcpSocket(this);
        m_socket->setReadBufferSize(kReadBufferSize);
        m_socket->connectToHost(address, m_port, QIODevice::ReadWrite);
        if (stopToken().waitForConnected(*m_socket, m_timing.connectWaitMs)) {
            LOG_DEBUG() << "SocketOwner::run" << "connected " << address;
            m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            m_lines.clear();
            m_disconnectRequested = false;
            connect(m_socket, &QTcpSocket::readyRead, this, &SocketOwner::read, Qt::DirectConnection);
            {
                QMutexLocker lock(&m_handUpMutex);
                if (!m_detached)
                    emit socketConnectSignal();
            }

            for (;;) {
                QByteArray line;
                bool haveLine = false;
                // While the receiver leaves much unread, lines wait in the
                // bounded queue instead of piling up in the socket.
                const bool socketFull = m_socket->bytesToWrite() > kMaxUnsentBytes;
                {
                    QMutexLocker lock(&m_mutex);
                    if (!isWorking() && (m_queue.isEmpty() || socketFull))
                        break;
                    if (!socketFull && !m_queue.isEmpty()) {
                        line = m_queue.takeFirst();
                        haveLine = true;
                    }
                }
                if (m_socket->state() != QAbstractSocket::ConnectedState) {
                    // A lost connection ends the loop at once, queued line or
                    // not; an unconnected socket would return from every wait
                    // at once and spin.
                    LOG_DEBUG() << "SocketOwner::run" << " break socket disconnect";
                    break;
                }
                if (m_disconnectRequested.exchange(false)) {
                    LOG_DEBUG() << "SocketOwner::run" << "disconnect requested";
                    break;
                }
                if (haveLine) {
                    LOG_DEBUG() << "SocketOwner::run" << "write pkt data" << line;
                    m_socket->write(line);
                    m_socket->flush();
                    // Once stopping, the remaining lines only go into the
                    // socket; they leave together below.
                    if (isWorking())
                        stopToken().waitForBytesWritten(*m_socket, m_timing.writeWaitMs);
                } else {
                    stopToken().waitForReadyRead(*m_socket, m_timing.readWaitMs);
                }
            }
            disconnect(m_socket, &QTcpSocket::readyRead, this, &SocketOwner::read);
        } else {
            LOG_DEBUG() << "SocketOwner::run" << "connect failed" << address << m_socket->errorString();
        }

        discardQueue();
        if (m_socket->state() == QAbstractSocket::ConnectedState) {
            m_socket->disconnectFromHost();
            // What was written (the last lines before a stop among it) gets
            // a bounded time to leave; a stop does not cut this short, and
            // whoever must not wait for it does not join this thread.
            if (m_socket->state() != QAbstractSocket::UnconnectedState)
                m_socket->waitForDisconnected(isWorking() ? m_timing.writeWaitMs : m_timing.finalFlushMs);
        } else {
            LOG_DEBUG() << "socketOwner is disconnect";
        }
        delete m_socket;
        m_socket = nullptr;
    }
    LOG_DEBUG() << "SocketOwner::run" << "end";
}
