#pragma once

#include "app/singleapplication.h"
#include "platform/instance.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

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

    // Reading a greeting from the bytes a connection sent so far.
    enum class Greeting { Incomplete, Wrong, Accepted };
    // Accepted: *kind, *instance and *length (the greeting's bytes) are set.
    // Wrong as soon as the bytes cannot begin a greeting for blockName.
    static Greeting readGreeting(const QByteArray &data, const QString &blockName, char *kind, quint32 *instance,
                                 int *length);

    // Connections held at once (greeting or message still to come); more are
    // closed as they come.
    static constexpr int kMaxConnections = 8;
    // The greeting must be complete this long after the connection came.
    static constexpr int kGreetingWaitMs = 100;
    // A message ends with its connection; one still open this long after its
    // greeting is taken as it stands and the connection closed.
    static constexpr int kMessageWaitMs = 5000;
    // The longest message: far more than any command line.
    static constexpr int kMaxMessageBytes = 64 * 1024;
    // The primary answers an accepted greeting with this byte, so that a
    // sender knows its message will be taken.
    static constexpr char kGreetingTaken = '\x06';
    // How long a sender waits, in all, for that answer, trying again while
    // the primary closes its connections unanswered (busy with others, or
    // the greeting came too late).
    static constexpr int kHandOverWaitMs = 5000;
    static constexpr int kRetryPauseMs = 50;

    // Opens the block's files; false when the instance folder is unusable.
    bool openBlock();
    bool readBlock(InstanceBlock *block) const;
    bool writeBlock(const InstanceBlock &block);

    // The caller holds the block's lock.
    void becomePrimary(bool reset);
    void openChannelToPrimary(int timeout, char kind);

    // What became of a greeting this process sent: the primary answered;
    // it closed the connection unanswered; or the deadline passed with the
    // connection still open (the primary has not looked at it yet, and will
    // find the greeting and what follows waiting there).
    enum class Answer { Taken, Dropped, Pending };
    Answer awaitAnswer(const QDeadlineTimer &deadline);

public slots:
    // Takes every new connection without waiting for it: the greeting and
    // the message are read as they arrive, on the GUI thread's event loop.
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket *socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId);

private:
    // A connection being read: its bytes so far and where it stands.
    struct Incoming {
        QByteArray data;
        bool greeted = false;
        quint32 instanceId = 0;
        QTimer *deadline = nullptr; // child of the socket
    };
    // Reads what the connection sent and acts on it.
    void readIncoming(QLocalSocket *socket);
    // The connection's time is up: before its greeting it is dropped, after
    // it its message is delivered as it stands.
    void deadlinePassed(QLocalSocket *socket);
    // Hands on the message (when greeted and not empty), forgets the
    // connection, closes it and lets it go.
    void finishIncoming(QLocalSocket *socket, bool deliver);

    QHash<QLocalSocket *, Incoming> m_incoming;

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
