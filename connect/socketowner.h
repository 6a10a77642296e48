#pragma once

#include "connect/channellinebuffer.h"
#include "core/desktop_thread.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>

class QTcpSocket;

// Owns the TCP connection of the JSON control channel to one receiver (the
// port table's control-channel port). While it runs it connects, reconnects
// after every failure or loss, writes the queued lines in order and hands the
// received lines up as text. All network work happens on the worker's own
// thread; write() may be called from any thread.
class SocketOwner : public desktop_thread {
    Q_OBJECT
public:
    // Lines waiting to be written. A receiver that stops reading while it
    // keeps asking for answers would otherwise grow the queue without end;
    // a line that finds the queue full is dropped.
    static constexpr int kMaxQueuedLines = 256;
    // Bytes written to the socket but not yet taken by the receiver; while
    // more are waiting, no further line is handed to the socket.
    static constexpr qint64 kMaxUnsentBytes = 64 * 1024;
    // Bytes Qt may read ahead of the line buffer.
    static constexpr qint64 kReadBufferSize = 64 * 1024;

    struct Timing {
        int connectWaitMs = 3000;    // for one connection attempt
        int writeWaitMs = 100;       // for one line to be written
        int readWaitMs = 100;        // for incoming data while nothing is queued
        int attemptSpacingMs = 500;  // least distance between the starts of two attempts
        int finalFlushMs = 1000;     // for the last lines to leave once stopped
    };

    explicit SocketOwner(const QString &ip);
    SocketOwner(const QString &ip, const Timing &timing);
    ~SocketOwner() override;

    void run() override;

    // Lines waiting in the queue now.
    int queuedLines();

    // From here on receCmd and socketConnectSignal reach nobody; returns
    // once a handing-up in progress has ended. Any thread: the owner of the
    // receivers calls it before they go while the work still runs.
    void detachReceivers();

signals:
    // Whole received lines (one or more, each with its line feed), or one
    // complete JSON object that came without a line feed.
    void receCmd(QString cmd);
    // Emitted on the worker thread after each successful connection, before
    // any queued line is written on it.
    void socketConnectSignal();

public slots:
    void read();
    // Queues data as one line: every line feed in it is removed and one is
    // appended. Never touches the socket. Dropped (and logged) when
    // kMaxQueuedLines lines are waiting already.
    void write(QByteArray data);
    // The next connection attempt goes to ip; the current connection stays.
    void connectServer(QString ip);
    // Ends the current connection in an orderly way; the worker then
    // connects again.
    void disconnectServer();

private:
    QString currentAddress();
    void discardQueue();
    // Sleeps until ms have passed since `since` or the worker is told to
    // stop.
    void waitSince(quint32 since, int ms);

    const Timing m_timing;
    QTcpSocket *m_socket = nullptr;

    QMutex m_mutex; // guards m_queue and m_dropLogged only
    QList<QByteArray> m_queue;
    bool m_dropLogged = false; // on this connection

    QMutex m_addressMutex;
    QString m_address;
    quint16 m_port = 0;

    ChannelLineBuffer m_lines;
    QMutex m_handUpMutex; // held while receCmd or socketConnectSignal is emitted
    bool m_detached = false;
    std::atomic<bool> m_disconnectRequested{false};
};
