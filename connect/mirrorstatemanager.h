#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QTcpSocket;
class QThread;

// The receiver's mirror-state channel, open while a cast runs: a TCP
// connection to the port table's mirror-state port on which the client only
// listens. Every text that arrives is logged; one that contains
// "STOP_MIRROR" clears `mirroring`, which tells the owner that the receiver
// ended the cast itself rather than the connection breaking. The channel
// connects once and never retries.
//
// The socket lives on the channel's own thread; getMessage() and
// dealStateMessage() run there. The owner constructs the object, reads
// `mirroring` and deletes it; deleting quits the thread and waits for it.
class MirrorStateManager : public QObject {
    Q_OBJECT
public:
    explicit MirrorStateManager(const QString &address, QObject *parent = nullptr);
    ~MirrorStateManager() override;

    // True from construction until a text with "STOP_MIRROR" arrived.
    std::atomic<bool> mirroring{true};

    quint16 port() const { return m_port; }

signals:
    // One received text (one read).
    void SignalStateMessag(QString text);

public slots:
    void getMessage();
    void dealStateMessage(QString cmd);

private:
    class Loop;
    void openChannel();
    void closeChannel();

    const QString m_address;
    const quint16 m_port;
    QTcpSocket *m_socket = nullptr; // channel thread only
    // The end of the previous text, so that a "STOP_MIRROR" cut between two
    // reads is still seen.
    QString m_carry;
    std::unique_ptr<Loop> m_thread;
};
