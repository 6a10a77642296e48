#pragma once

#include "connect/channelcommand.h"
#include "connect/socketowner.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

// The client's end of the JSON control channel: one JSON object per line
// over TCP to the receiver's control-channel port. It announces the client
// on every connection, keeps a heartbeat once the receiver has answered,
// sends the client's requests and replies, and turns each message of the
// receiver into a command code emitted through signalCmd (ChannelCommand,
// connect/channelcommand.h: connected, dropped, the permission and mode
// words, answers, invitations, name, rotation, mirror support, missed
// heartbeats, no answer in time, full screen left).
//
// Created on the GUI thread, where its timers run; the socket worker starts
// at the next turn of that thread's event loop, so whatever the creator
// connects right after construction hears everything. The parser runs on the
// socket worker's thread, so the codes it finds arrive queued, in order.
class Messenger : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int connectTimeoutMs = 9000;     // from construction to code 13
        int heartbeatIntervalMs = 1000;
        int firstReannounceMs = 3000;    // announce again unless answered by then
        int secondReannounceMs = 6000;
        int disconnectWaitMs = 50;       // dealDisconnect and deleting wait this long for the last lines
        SocketOwner::Timing socket;
    };

    explicit Messenger(const QString &ip, QObject *parent = nullptr);
    Messenger(const QString &ip, const Timing &timing, QObject *parent = nullptr);
    // Stops the socket worker, which first writes what is still queued; a
    // worker that needs longer for that is left to finish on its own
    // (desktop_thread::finishInBackground).
    ~Messenger() override;

    // The written form of a message: the indented JSON text with every line
    // feed removed (the socket worker removes them again and ends the line).
    static QByteArray serialize(const QJsonObject &object);

signals:
    void signalCmd(short code, QString value);
    void signalCmd(short code, short value);
    void signalCmd(short code);
    void send(QByteArray data);
    void signalConnect(QString ip);
    void disconnectServer();
    void connectFailed();
    void signalStartHeartbeat();

public slots:
    void dealStateMessage(QString cmd);
    void connectTimeout();
    void sendHeartbeat();
    void sendRequestCast();
    void sendDisconnect();
    void slotConnectFailed();
    void sendStopCast();
    void startHeartbeatTimer();
    void senCancelRequestMsg();
    void sendInviteCastTimeoutMsg();
    void sendInviteCastAllowMsg();
    void sendInviteCastDenyMsg();
    void sendRequestDEDerivoMsg();
    void sendRequestFullScreenMsg();
    void sendCancelFullScreenMsg();
    void dealDisconnect();
    void senClientInfor();
    void sendReplyInfor();
    void addTimeOutCount();
    void pause();
    void resume();
    void slotSocketConnect();

private:
    void sendObject(const QJsonObject &object);
    void sendAnnounce();
    void sendInviteReply(int reply);

    const Timing m_timing;
    const QString m_address;
    std::unique_ptr<SocketOwner> m_owner;

    // GUI thread only.
    QJsonObject m_announce;
    QTimer m_heartbeatTimer;
    QTimer m_connectTimer;

    // Socket worker thread only (the parser).
    short m_castMode = -1;
    short m_mirrorMode = -1;
    short m_multiScreen = -1;
    short m_castState = -1;
    QString m_deviceName;

    // Both threads.
    std::atomic<int> m_heartbeatSequence{0};
    std::atomic<short> m_missCount{0};
    std::atomic<int> m_missLimit{10};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_answered{false};
    std::atomic<bool> m_stopAnnouncing{false};
};
