#pragma once

#include "app/singleapplication.h"
#include "platform/instance.h"

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// The shared instance block: 8 bytes in host byte order.
struct InstanceBlock {
    quint8 primary;     // 1 while a primary runs
    quint8 padding[3];  // never written
    quint32 secondary;  // number of secondary instances started so far
};
static_assert(sizeof(InstanceBlock) == 8, "the instance block is 8 bytes");

class SingleApplicationPrivate : public QObject {
    Q_OBJECT
public:
    explicit SingleApplicationPrivate(SingleApplication *q);
    ~SingleApplicationPrivate() override;

    // Base64 of SHA-256("SingleApplication" "VexoraScreenShareApp") with "/"
    // replaced by "_": the same 44 characters for every process and user.
    static QString makeBlockServerName();
    // The greeting's checksum text: the CRC-16/X.25 of data written in base
    // 256 without leading zero digits, each digit d as the byte d + 48 when
    // d < 10, else (d + 87) mod 256.
    static QByteArray checksumText(const QByteArray &data);
    // Block name, kind ('N', 'S' or 'R'), instance number (4 bytes, little
    // endian) and checksum text.
    static QByteArray greeting(const QString &blockName, char kind, quint32 instance);

    // Opens the block's files; false when the instance folder is unusable.
    bool openBlock();
    bool readBlock(InstanceBlock *block) const;
    bool writeBlock(const InstanceBlock &block);

    // The caller holds the block's lock.
    void becomePrimary(bool reset);
    void openChannelToPrimary(int timeout, char kind);

public slots:
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket *socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId);

public:
    SingleApplication *q_ptr;
    plat::LockFile block;       // "<name>.blk": the block, and its lock
    plat::LockFile holders;     // "<name>.holders": shared lock while this process uses the block
    plat::LockFile primaryLock; // "<name>.primary": exclusive lock of the primary
    QLocalSocket *socket = nullptr;
    QLocalServer *server = nullptr;
    quint32 instanceNumber = 0;
    QString blockServerName;
    QString serverPath;
    SingleApplication::Options options;
};
