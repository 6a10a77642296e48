#pragma once

// The TCP connections of the test's network namespace as the kernel lists
// them (/proc/net/tcp): what a test looks at to know that the client is
// waiting for a peer (a connection attempt in SYN-SENT, bytes the peer does
// not take) and that it let go of it.

#include <QFile>
#include <QList>
#include <QStringList>

namespace testenv {

struct TcpEntry {
    quint16 localPort = 0;
    quint16 remotePort = 0;
    int state = 0;        // the kernel's numbering: 1 established, 2 SYN-SENT, ...
    qint64 sendQueue = 0; // bytes written and not yet taken by the peer
    int timer = 0;        // the timer running: 1 retransmit, 2 keep-alive, 4 zero-window probe, ...
};

enum TcpState { TcpEstablished = 1, TcpSynSent = 2 };

inline QList<TcpEntry> tcpEntries()
{
    QList<TcpEntry> entries;
    QFile file(QStringLiteral("/proc/net/tcp"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).simplified().split(' ');
        if (f.size() < 5)
            continue;
        TcpEntry e;
        e.localPort = quint16(f.at(1).mid(f.at(1).indexOf(':') + 1).toUInt(nullptr, 16));
        e.remotePort = quint16(f.at(2).mid(f.at(2).indexOf(':') + 1).toUInt(nullptr, 16));
        e.state = f.at(3).toInt(nullptr, 16);
        e.sendQueue = f.at(4).left(f.at(4).indexOf(':')).toLongLong(nullptr, 16);
        e.timer = f.at(5).left(f.at(5).indexOf(':')).toInt(nullptr, 16);
        entries.append(e);
    }
    return entries;
}

// Connections of this side to the peer's port in the given state.
inline int tcpConnectionsTo(quint16 port, int state)
{
    int n = 0;
    for (const TcpEntry &e : tcpEntries())
        n += e.remotePort == port && e.state == state;
    return n;
}

// Bytes this side has written to the peer's port that the peer has not
// taken (yet: bytes on their way count too), over its established
// connections.
inline qint64 tcpUnsentTo(quint16 port)
{
    qint64 n = 0;
    for (const TcpEntry &e : tcpEntries()) {
        if (e.remotePort == port && e.state == TcpEstablished)
            n += e.sendQueue;
    }
    return n;
}

// Established connections of this side to the peer's port that hold bytes
// the peer has no room for: its receive window is closed and the kernel
// probes it. Unlike unsent bytes, which are also those on their way for a
// moment, this lasts as long as the peer takes nothing.
inline int tcpHeldBackTo(quint16 port)
{
    int n = 0;
    for (const TcpEntry &e : tcpEntries())
        n += e.remotePort == port && e.state == TcpEstablished && e.sendQueue > 0 && e.timer == 4;
    return n;
}

} // namespace testenv
