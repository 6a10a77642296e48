#include "app/singleapplication.h"
#include "app/singleapplication_p.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cstdlib>

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *q) : q_ptr(q)
{
    qRegisterMetaType<QLocalSocket *>("QLocalSocket*");
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (server) {
        // The connections still being read go with the server; none of
        // them may call back into this object on its way.
        for (QLocalSocket *connection : m_incoming.keys())
            connection->disconnect(this);
        m_incoming.clear();
        server->close();
        delete server;
        server = nullptr;
        // Clear the primary flag so that a process starting while
        // secondaries still use the block becomes the new primary.
        if (block.lock()) {
            InstanceBlock b{};
            readBlock(&b);
            b.primary = 0;
            writeBlock(b);
            block.unlock();
        }
        primaryLock.close();
    }
    if (socket) {
        socket->close();
        delete socket;
        socket = nullptr;
    }
    holders.close();
    block.close();
}

QString SingleApplicationPrivate::makeBlockServerName()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("SingleApplication", 17);
    hash.addData(QByteArrayLiteral("VexoraScreenShareApp"));
    return QString::fromLatin1(hash.result().toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}

QByteArray SingleApplicationPrivate::checksumText(const QByteArray &data)
{
    quint16 crc = qChecksum(data.constData(), uint(data.size()), Qt::ChecksumIso3309);
    QByteArray digits;
    while (crc != 0) {
        const int d = crc % 256;
        digits.prepend(char(d < 10 ? d + 48 : (d + 87) % 256));
        crc /= 256;
    }
    return digits;
}

QByteArray SingleApplicationPrivate::greeting(const QString &blockName, char kind, quint32 instance)
{
    QByteArray g = blockName.toLatin1();
    g.append(kind);
    char number[4];
    qToLittleEndian(instance, number);
    g.append(number, 4);
    g.append(checksumText(g));
    return g;
}

bool SingleApplicationPrivate::openBlock()
{
    const QString dir = plat::instanceDir();
    if (dir.isEmpty())
        return false;
    const QString base = dir + QLatin1Char('/') + blockServerName;
    serverPath = base;
    return block.open(base + QStringLiteral(".blk")) && holders.open(base + QStringLiteral(".holders"))
        && primaryLock.open(base + QStringLiteral(".primary"));
}

bool SingleApplicationPrivate::readBlock(InstanceBlock *b) const
{
    return block.read(0, b, int(sizeof *b));
}

bool SingleApplicationPrivate::writeBlock(const InstanceBlock &b)
{
    return block.write(0, &b, int(sizeof b));
}

void SingleApplicationPrivate::becomePrimary(bool reset)
{
    // This process holds the primary lock, so a socket left at the path is
    // from a primary that died.
    QLocalServer::removeServer(serverPath);
    server = new QLocalServer();
    server->setSocketOptions(options.testFlag(SingleApplication::User) ? QLocalServer::UserAccessOption
                                                                        : QLocalServer::WorldAccessOption);
    server->listen(serverPath);
    connect(server, &QLocalServer::newConnection, this, &SingleApplicationPrivate::slotConnectionEstablished);

    InstanceBlock b{};
    readBlock(&b);
    b.primary = 1;
    if (reset)
        b.secondary = 0;
    writeBlock(b);
    instanceNumber = 0;
}

void SingleApplicationPrivate::openChannelToPrimary(int timeout, char kind)
{
    if (!socket)
        socket = new QLocalSocket();
    if (socket->state() == QLocalSocket::ConnectedState)
        return;
    if (socket->state() == QLocalSocket::UnconnectedState || socket->state() == QLocalSocket::ClosingState) {
        socket->connectToServer(serverPath);
        if (socket->state() == QLocalSocket::ConnectingState)
            socket->waitForConnected(timeout);
    }
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(greeting(blockServerName, kind, instanceNumber));
        socket->flush();
        socket->waitForBytesWritten(timeout);
    }
}

SingleApplicationPrivate::Answer SingleApplicationPrivate::awaitAnswer(const QDeadlineTimer &deadline)
{
    for (;;) {
        // The answer (the one byte a primary ever sends) may still be read
        // after the primary closed the connection.
        if (socket->bytesAvailable() > 0)
            return Answer::Taken;
        if (socket->state() != QLocalSocket::ConnectedState)
            return Answer::Dropped;
        if (deadline.hasExpired())
            return Answer::Pending;
        socket->waitForReadyRead(int(qMax<qint64>(0, deadline.remainingTime())));
    }
}

SingleApplicationPrivate::Greeting SingleApplicationPrivate::readGreeting(const QByteArray &data,
                                                                         const QString &blockName, char *kind,
                                                                         quint32 *instance, int *length)
{
    const QByteArray name = blockName.toLatin1();
    // The bytes so far must agree with a greeting's start.
    if (!name.startsWith(data.left(name.size())))
        return Greeting::Wrong;
    if (data.size() <= name.size())
        return Greeting::Incomplete;
    const char k = data.at(name.size());
    if (k != 'N' && k != 'R' && k != 'S')
        return Greeting::Wrong;
    const int numberEnd = name.size() + 1 + 4;
    if (data.size() < numberEnd)
        return Greeting::Incomplete;
    const QByteArray expected = checksumText(data.left(numberEnd));
    const QByteArray checksum = data.mid(numberEnd, expected.size());
    if (!expected.startsWith(checksum))
        return Greeting::Wrong;
    if (checksum.size() < expected.size())
        return Greeting::Incomplete;
    *kind = k;
    *instance = qFromLittleEndian<quint32>(data.constData() + name.size() + 1);
    *length = numberEnd + expected.size();
    return Greeting::Accepted;
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    while (QLocalSocket *connection = server->nextPendingConnection()) {
        if (m_incoming.size() >= kMaxConnections) {
            // Busy with others: this one is closed rather than queued, so
            // idle connections can never pile up.
            connection->abort();
            connection->deleteLater();
            continue;
        }
        Incoming &incoming = m_incoming[connection];
        incoming.deadline = new QTimer(connection);
        incoming.deadline->setSingleShot(true);
        connect(incoming.deadline, &QTimer::timeout, this, [this, connection] { deadlinePassed(connection); });
        incoming.deadline->start(kGreetingWaitMs);
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { slotDataAvailable(connection, 0); });
        // A peer that goes away ends its message; our own close does not
        // come back here (the connection is forgotten first).
        connect(connection, &QLocalSocket::disconnected, this,
                [this, connection] { slotClientConnectionClosed(connection, 0); });
        readIncoming(connection);
    }
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *connection, quint32)
{
    readIncoming(connection);
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *connection, quint32)
{
    if (!m_incoming.contains(connection))
        return;
    readIncoming(connection);
    finishIncoming(connection, true);
}

void SingleApplicationPrivate::readIncoming(QLocalSocket *connection)
{
    auto it = m_incoming.find(connection);
    if (it == m_incoming.end())
        return;
    Incoming &incoming = *it;
    incoming.data += connection->readAll();
    if (!incoming.greeted) {
        char kind = 0;
        int length = 0;
        const Greeting greeting = readGreeting(incoming.data, blockServerName, &kind, &incoming.instanceId, &length);
        if (greeting == Greeting::Wrong) {
            finishIncoming(connection, false);
            return;
        }
        if (greeting == Greeting::Incomplete)
            return;
        incoming.greeted = true;
        incoming.data.remove(0, length);
        incoming.deadline->start(kMessageWaitMs);
        // Tell the sender that its message will be taken. Past the socket's
        // own buffer: a sender that has already gone must not make the
        // connection drop what it sent before it went.
        plat::writeNow(connection->socketDescriptor(), &kGreetingTaken, 1);
        if (kind == 'N' || (kind == 'S' && options.testFlag(SingleApplication::SecondaryNotification)))
            emit q_ptr->instanceStarted();
    }
    if (incoming.data.size() > kMaxMessageBytes) {
        qWarning("SingleApplication: a message of more than %d bytes was dropped", kMaxMessageBytes);
        finishIncoming(connection, false);
    }
}

void SingleApplicationPrivate::deadlinePassed(QLocalSocket *connection)
{
    const bool wasGreeted = m_incoming.value(connection).greeted;
    // The GUI thread may have been held up since the connection came, and
    // its timer can run before the connection is read: what the connection
    // holds by now arrived in time. Reading it (readyRead reads on through
    // readIncoming) may also finish the connection on the way.
    connection->waitForReadyRead(0);
    readIncoming(connection);
    const auto it = m_incoming.constFind(connection);
    if (it == m_incoming.cend())
        return;
    // The greeting was there after all: its message now has its own time.
    if (!wasGreeted && it->greeted)
        return;
    finishIncoming(connection, true);
}

void SingleApplicationPrivate::finishIncoming(QLocalSocket *connection, bool deliver)
{
    const Incoming incoming = m_incoming.take(connection);
    connection->disconnect(this);
    if (incoming.deadline)
        incoming.deadline->stop();
    connection->abort();
    connection->deleteLater();
    if (deliver && incoming.greeted && !incoming.data.isEmpty())
        emit q_ptr->receivedMessage(incoming.instanceId, incoming.data);
}

SingleApplication::SingleApplication(int &argc, char *argv[], bool allowSecondary, Options options, int timeout)
    : QApplication(argc, argv), d_ptr(new SingleApplicationPrivate(this))
{
    SingleApplicationPrivate *d = d_ptr;
    d->options = options;
    d->blockServerName = SingleApplicationPrivate::makeBlockServerName();

    if (d->openBlock() && d->block.lock()) {
        // Nobody else holding the block means it starts afresh, like a
        // shared-memory block that the last process released.
        const bool fresh = d->holders.tryLock();
        d->holders.lockShared();
        if (d->primaryLock.tryLock()) {
            d->becomePrimary(fresh);
            d->block.unlock();
            return;
        }
        if (allowSecondary) {
            InstanceBlock b{};
            d->readBlock(&b);
            b.secondary += 1;
            d->writeBlock(b);
            d->instanceNumber = b.secondary;
            if (options.testFlag(SecondaryNotification))
                d->openChannelToPrimary(timeout, 'S');
            d->block.unlock();
            return;
        }
        d->block.unlock();
    } else if (d->serverPath.isEmpty()) {
        qWarning("SingleApplication: no private folder for the instance block");
    }

    // Hand over to the primary and end this process.
    d->openChannelToPrimary(timeout, 'N');
    delete d_ptr;
    d_ptr = nullptr;
    ::exit(0);
}

SingleApplication::~SingleApplication()
{
    delete d_ptr;
}

bool SingleApplication::isPrimary() const
{
    return d_ptr && d_ptr->server != nullptr;
}

bool SingleApplication::isSecondary() const
{
    return !isPrimary();
}

quint32 SingleApplication::instanceNumber() const
{
    return d_ptr ? d_ptr->instanceNumber : 0;
}

bool SingleApplication::sendMessage(const QByteArray &message, int timeout)
{
    if (isPrimary()) {
        qDebug("::::::::::::sendMessage fail");
        return false;
    }
    SingleApplicationPrivate *d = d_ptr;
    const QDeadlineTimer handOver(SingleApplicationPrivate::kHandOverWaitMs);
    for (;;) {
        // A connection made before had its greeting answered then.
        const bool greetedBefore = d->socket && d->socket->state() == QLocalSocket::ConnectedState;
        d->openChannelToPrimary(timeout, 'R');
        if (d->socket->state() != QLocalSocket::ConnectedState)
            return false;
        d->socket->write(message);
        const bool flushed = d->socket->flush();
        d->socket->waitForBytesWritten(timeout);
        if (greetedBefore || d->awaitAnswer(handOver) != SingleApplicationPrivate::Answer::Dropped)
            return flushed;
        // Closed unanswered, message and all: once more on a new connection
        // while there is time, rather than leaving without being heard.
        d->socket->abort();
        if (handOver.hasExpired())
            return false;
        QThread::msleep(SingleApplicationPrivate::kRetryPauseMs);
    }
}
