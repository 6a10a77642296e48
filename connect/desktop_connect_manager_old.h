#pragma once

#include "connect/cmdport.h"
#include "core/desktop_thread.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Watches a receiver without the JSON control channel: holds a TCP
// connection to its command port and sends "CHECKPASSWORD" with the client's
// name every second; any answer counts as a sign of life. It does not
// reconnect: after status 2 or 3 its work is over.
//
// report_status_signal carries a State (as int).
class desktop_connect_manager_old : public desktop_thread {
    Q_OBJECT
public:
    enum State : int {
        KeepAliveConnecting = 0, // the connection attempt started
        KeepAliveConnected = 1,  // the first answer arrived (once per run)
        KeepAliveLost = 2,       // the connection dropped, or the counter reached its limit
        KeepAliveTimedOut = 3,   // the connection did not open in time
    };

    struct Timing {
        int connectWaitMs = 4000;
        int probeIntervalMs = 1000;
        int readWaitMs = 1000;
        // Each probe and each empty read wait adds one; an answer resets it.
        int lostCount = 10;
        quint16 port = cmdport::kPort;
    };

    explicit desktop_connect_manager_old(const QString &ip);
    desktop_connect_manager_old(const QString &ip, const Timing &timing);
    ~desktop_connect_manager_old() override;

    void run() override;

    // The probe for a client name: "CHECKPASSWORD\r\n", the name and "\r\n"
    // in Latin-1 (other characters become "?"), cut at a zero byte. CR and LF
    // are taken out of the name so it cannot add lines.
    static QByteArray probe(const QString &clientName);

    // Where the client name comes from; by default "client_name" of
    // "<data folder>/Vexora.ini", read for each probe.
    void setClientNameReader(std::function<QString()> reader) { m_clientName = std::move(reader); }

signals:
    void report_status_signal(int code);

private:
    const QString m_address;
    const Timing m_timing;
    std::function<QString()> m_clientName;
};
