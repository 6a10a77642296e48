#pragma once

#include "connect/windowstatus.h"
#include "core/desktop_thread.h"

#include <QString>

#include <atomic>
#include <functional>

class QTcpSocket;

// Keeps a second RTSP-style connection to the receiver for as long as the
// client is connected to it. Every half second or so it sends an OPTIONS
// request with the client's name and whether it is casting; a reply body
// with a JSON "command" asks the client to start (768) or stop (769)
// casting, which is passed on as signalCmdFromAirplay(STATUS_RECEIVER_START)
// or (STATUS_RECEIVER_STOP).
// Six failed requests in a row close the connection and open a new one.
class desktop_heartbeat : public desktop_thread {
    Q_OBJECT
public:
    struct Timing {
        int connectWaitMs = 1000;      // to open the connection
        int requestIntervalMs = 500;   // least distance between two requests
        int idleSleepMs = 100;         // pacing step while waiting for the next request
        int replyWaitMs = 1000;        // for a reply to one request
        int maxFailures = 6;           // failures in a row that end a connection
        int reconnectSpacingMs = 500;  // least distance between two connection attempts
    };

    explicit desktop_heartbeat(const QString &address);
    desktop_heartbeat(const QString &address, const Timing &timing);
    ~desktop_heartbeat() override;

    // 1 in the "Status" header while casting, 0 otherwise.
    void setStatus(bool casting);

    // Test seams: the first "CSeq", and where the client name comes from
    // (by default "client_name" of "<data folder>/Vexora.ini", read for each
    // request).
    void setInitialSequence(quint16 sequence) { m_sequence = sequence; }
    void setClientNameReader(std::function<QString()> reader);

    // The request text for one heartbeat. CR and LF are removed from the name
    // so it cannot add header lines; the text is filled in one pass, so a
    // '%' in the name stays as it is.
    static QString requestText(const QString &address, quint16 sequence, const QString &clientName, int status);

    // What a reply body asks for: STATUS_RECEIVER_START ("command" 768),
    // STATUS_RECEIVER_STOP (769), or 0 (nothing: 770 pauses nothing, other
    // values, other bodies).
    static int replyCommand(const QByteArray &body);

signals:
    void signalCmdFromAirplay(int command);

public slots:
    void run() override;

private:
    // Bytes Qt may hold from the socket ahead of the reply parser.
    static constexpr qint64 kReadBufferSize = 64 * 1024;
    // sendHeartbeat's result for a reply past the parser's bounds.
    static constexpr int ReplyRefused = -2;

    // Sends one request and reads its reply: -1 when nothing came back within
    // the reply wait (or the write failed), ReplyRefused when the reply broke
    // the parser's bounds, else 0.
    int sendHeartbeat(QTcpSocket &socket);
    void handleReplyBody(const QByteArray &body);
    // Sleeps until ms have passed or the worker is told to stop.
    void sleepWhileWorking(int ms);

    const QString m_address;
    const Timing m_timing;
    std::atomic<int> m_status{0};
    std::atomic<quint16> m_sequence{0};
    std::function<QString()> m_clientName;
};
