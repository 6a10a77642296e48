#include "app/singleapplication.h"
#include "app/singleapplication_p.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>

#include <cstdlib>

SingleApplicationPrivate::SingleApplicationPrivate(SingleApplication *q) : q_ptr(q)
{
    qRegisterMetaType<QLocalSocket *>("QLocalSocket*");
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    if (server) {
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

void SingleApplicationPrivate::slotConnectionEstablished()
{
    QLocalSocket *connection = server->nextPendingConnection();
    if (!connection)
        return;

    // The whole greeting must arrive within 100 ms.
    QDeadlineTimer deadline(100);
    auto readExactly = [&](int size, QByteArray *out) {
        while (connection->bytesAvailable() < size) {
            const int left = int(deadline.remainingTime());
            if (left <= 0 || !connection->waitForReadyRead(left))
                break;
        }
        if (connection->bytesAvailable() < size)
            return false;
        *out = connection->read(size);
        return true;
    };

    const QByteArray name = blockServerName.toLatin1();
    QByteArray got, kind, number, checksum;
    bool ok = readExactly(name.size(), &got) && got == name && readExactly(1, &kind)
        && (kind == "N" || kind == "R" || kind == "S") && readExactly(4, &number);
    quint32 instanceId = 0;
    if (ok) {
        instanceId = qFromLittleEndian<quint32>(number.constData());
        const QByteArray expected = checksumText(name + kind + number);
        ok = readExactly(expected.size(), &checksum) && checksum == expected;
    }
    if (!ok) {
        connection->close();
        delete connection;
        return;
    }

    connect(connection, &QLocalSocket::aboutToClose, this,
            [this, connection, instanceId] { slotClientConnectionClosed(connection, instanceId); });
    // A peer that goes away closes our end too; collect what it left.
    connect(connection, &QLocalSocket::disconnected, this,
            [this, connection, instanceId] { slotClientConnectionClosed(connection, instanceId); });
    connect(connection, &QLocalSocket::readyRead, this,
            [this, connection, instanceId] { slotDataAvailable(connection, instanceId); });

    if (kind == "N" || (kind == "S" && options.testFlag(SingleApplication::SecondaryNotification)))
        emit q_ptr->instanceStarted();
    if (connection->bytesAvailable() > 0)
        emit q_ptr->receivedMessage(instanceId, connection->readAll());
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *connection, quint32 instanceId)
{
    const QByteArray data = connection->readAll();
    if (!data.isEmpty())
        emit q_ptr->receivedMessage(instanceId, data);
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *connection, quint32 instanceId)
{
    if (connection->bytesAvailable() > 0)
        emit q_ptr->receivedMessage(instanceId, connection->readAll());
    connection->disconnect(this);
    connection->deleteLater();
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
    d_ptr->openChannelToPrimary(timeout, 'R');
    if (d_ptr->socket->state() != QLocalSocket::ConnectedState)
        return false;
    d_ptr->socket->write(message);
    const bool flushed = d_ptr->socket->flush();
    d_ptr->socket->waitForBytesWritten(timeout);
    return flushed;
}
