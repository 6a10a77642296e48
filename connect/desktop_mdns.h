#pragma once

#include "connect/deviceentry.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <optional>

// The discovery thread. It owns one UDP socket on port 48689, broadcasts a
// fixed probe there at most once per probe interval, keeps the replies of
// the expected receiver model and hands each cycle's findings to its owner
// as one heap-allocated DeviceBatch through notifyResults(void*). The one
// slot connected to it owns the batch and deletes it when it has merged it.
class desktop_mdns : public QThread {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 48689;
    // Datagrams read in one turn; the rest wait for the next turn, so a
    // flood cannot keep the loop from its batch, its pause and its stop.
    static constexpr int kMaxDatagramsPerTurn = 64;
    // A reply is a short text; a longer datagram is dropped unread.
    static constexpr int kMaxDatagramSize = 1024;
    // A receiver's name is cut to this many characters.
    static constexpr int kMaxNameLength = 64;

    struct Timing {
        int probeIntervalMs = 4000;   // at most one probe burst per interval
        int idleSleepMs = 100;        // between active turns that do not send
        int pausedSleepMs = 20;       // between turns while paused
    };

    desktop_mdns();
    explicit desktop_mdns(const Timing &timing);
    // Ends the loop and joins the thread if it still runs.
    ~desktop_mdns() override;

    void startDiscovery();
    // While paused nothing is read and nothing is sent; replies wait in the
    // socket until the next active turn.
    void setPause(bool paused);
    // Asks the loop to end and waits until it has.
    void stopDiscovery();

    // The 50-byte probe: 12 zero bytes, the number 13 big-endian, 4 zero
    // bytes, "FindTaveloBox", 17 zero bytes.
    static QByteArray discoveryProbe();

    // One reply datagram as an entry, or nothing when it is not a reply of
    // the expected model, is malformed or comes from a sender that is no
    // IPv4 address (plain, or IPv4-mapped as the dual-stack socket reports
    // it). formatError tells a reply whose capability field lacks '=' apart
    // (the one case worth a log line).
    static std::optional<DeviceEntry> parseDiscoveryReply(const QByteArray &datagram, const QString &senderText,
                                                          bool *formatError = nullptr);

signals:
    void notifyResults(void *batch);
    // From the discovery thread, at the first turn that honours
    // setPause(true): from now until resumed nothing is read or sent.
    void pauseTaken();

protected:
    void run() override;

private:
    void sendProbe(class QUdpSocket &socket, const QByteArray &probe);

    Timing m_timing;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequest{false};
    std::atomic<bool> m_paused{false};
};
