#pragma once

#include "connect/windowstatus.h"

#include <QHostAddress>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>

// Listens for the local stop message: UDP datagrams on port 48700 holding
// one JSON object per line; an object with a non-null "stopRunning" emits
// signalNotifyStatus(STATUS_EXIT), which makes the client quit. Only datagrams sent
// from this computer (a loopback address or one of its own addresses) are
// obeyed; any other sender is ignored with a short log line that does not
// quote the datagram. What is logged of a datagram is only its start. The
// listener polls its socket on a thread of its own.
class LocalConmunicationReceiver : public QThread {
    Q_OBJECT
public:
    // The stop message is a short JSON line; a longer datagram is dropped
    // unread.
    static constexpr int kMaxDatagramSize = 4096;
    // Datagrams handled per pass; the rest wait for the next one.
    static constexpr int kMaxDatagramsPerPass = 64;
    // Bytes of a datagram that may reach the log.
    static constexpr int kLoggedPrefix = 64;

    struct Timing {
        int pollMs = 100;         // pause after handling what was pending
        int pausedSleepMs = 20;
        quint16 port = 48700;
    };

    LocalConmunicationReceiver();
    explicit LocalConmunicationReceiver(const Timing &timing);
    // Stops the listener and waits for its thread.
    ~LocalConmunicationReceiver() override;

    void startReceiver();
    void stopReceiver();
    // Emits STATUS_EXIT for an already parsed message.
    void dealStopRunning(const QVariantMap &message);

    // The command names looked for in every message, in order.
    static const QStringList &localCommandNames();

    // True for a loopback address or an address of one of this computer's
    // interfaces (IPv4-mapped IPv6 addresses count as their IPv4 form).
    static bool isOwnAddress(const QHostAddress &address);

    // Handles one datagram from sender as the listener does.
    void handleDatagram(const QByteArray &datagram, const QHostAddress &sender);

signals:
    void signalNotifyStatus(int status);
    // From the listener's thread once its socket is bound: datagrams sent
    // from now on are heard.
    void listening();

protected:
    void run() override;

private:
    const Timing m_timing;
    std::atomic<int> m_running{0};
    std::atomic<int> m_stop{0};
    std::atomic<int> m_pause{0};
};
