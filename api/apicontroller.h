#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariantMap>

class ConnectDeviceHelper;
class DevicesManager;
class Messenger;
class MirrorStateManager;
class QTcpSocket;
class QTimer;
class desktop_heartbeat;
class desktop_preview_v2;
class desktop_rtsp;

// Carries out the commands of the local control API with a casting set-up of
// its own (session, mirror-state channel, heartbeat), a control channel to
// one receiver, a preview window, the API's device list and connect helper.
// It does not use the main window.
//
// All of its state belongs to the thread that made it (the GUI thread): the
// connections hand each command over with post(), and every collaborator
// reports through queued signals. Replies leave through sendMsg, tagged
// with the connection that asked (0: every open connection).
class ApiController : public QObject {
    Q_OBJECT
public:
    // The process-wide controller, made on first use on the calling thread.
    static ApiController *instance();

    // Runs one command on the controller's thread, after the ones posted
    // before it. asker: the connection's tag for the replies.
    void post(int command, const QVariantMap &parameters, quint64 asker);

    void dealStartShareScreen(const QVariantMap &parameters, quint64 asker);
    void dealStopShareScreen(const QVariantMap &parameters, quint64 asker);
    void dealStartDEDerivo(const QVariantMap &parameters, quint64 asker);
    void dealStopDEDerivo(const QVariantMap &parameters, quint64 asker);
    void dealStopRunning(const QVariantMap &parameters, quint64 asker);
    void dealGetShareScreenState(const QVariantMap &parameters, quint64 asker);
    void dealSetShareScreenTouchable(const QVariantMap &parameters, quint64 asker);
    void dealSetDEDerivoTitle(const QVariantMap &parameters, quint64 asker);
    void dealSetDEDerivoIcon(const QVariantMap &parameters, quint64 asker);
    void dealGetDeviceList(const QVariantMap &parameters, quint64 asker);
    void dealConnectDevice(const QVariantMap &parameters, quint64 asker);
    void dealDisconnectDevice(const QVariantMap &parameters, quint64 asker);
    void dealCheckPasswod(const QVariantMap &parameters, quint64 asker);
    void dealStartControlServer(const QVariantMap &parameters, quint64 asker);
    void dealStopControlServer(const QVariantMap &parameters, quint64 asker);
    void dealControlServerRequestCast(const QVariantMap &parameters, quint64 asker);
    void dealSetShareScreenVolume(const QVariantMap &parameters, quint64 asker);
    void dealScreenSharePause(const QVariantMap &parameters, quint64 asker);
    void dealScreenShareResume(const QVariantMap &parameters, quint64 asker);
    void dealSetClientName(const QVariantMap &parameters, quint64 asker);
    void dealGetClientName(const QVariantMap &parameters, quint64 asker);
    void dealControlServerCancelFullScreen(const QVariantMap &parameters, quint64 asker);

    // The extended screen has no system version to check on Linux: it works
    // wherever the X server can add the virtual monitor's output.
    bool isExtendScreenSupported();
    bool isExtendScreenDriverInstalled();

    bool isSharing() const { return m_session != nullptr; }
    // Ends what the controller runs (cast, heartbeat, control channel,
    // preview) when the API goes before the program ends: none of their
    // threads may outlive the application.
    void stopAll();
    ConnectDeviceHelper *connectHelper() const { return m_connectHelper; }

    // How long a lost connection waits for the receiver's "STOP_MIRROR",
    // and the pause before a cast to a new address replaces a running one.
    static constexpr int kReceiverStopWaitMs = 1000;
    static constexpr int kRestartDelayMs = 1000;

signals:
    void signalStartDEDerivo(QString ip);
    void signalStopDEDerivo();
    void sendMsg(QByteArray line, quint64 target);
    void signalNotifyStatus(int state);

public slots:
    void mirroringStatus(int status);
    void updateLayoutStatus(int state);
    void startDEDerivo(QString ip);
    void stopDEDerivo();
    void dealConnectResult(int result, QString name);
    void dealConnectResult(int result, QString ip, QString name);
    void dealCheckPasswordResult(int result);
    void dealShareScreenResult(int result);
    void updateControlState(int state);

private slots:
    void dealCMD(short code, short value);
    void dealCMD(short code, QString value);
    void dealCMD(short code);

private:
    ApiController();

    void runCommand(int command, const QVariantMap &parameters, quint64 asker);

    void startMirror(const QString &ip);
    // Ends the session; the heartbeat goes on, reporting no cast.
    void stopMirror();
    void stopHeartbeat();
    void checkReceiverStop();
    void startControlChannel(const QString &ip);
    void stopControlChannel();
    void resetServerInfo();
    void sendControlServerState(int state);

    // Serialises the kept reply object of that kind and sends it to target.
    void sendReply(const QString &name, quint64 target);
    // Sets "result" and sends.
    void sendResult(const QString &name, int result, quint64 target);
    // The connection that waits for an answer of that kind, forgotten now:
    // a later answer of the kind is a notice for everyone.
    static quint64 take(quint64 &asker);

    desktop_rtsp *m_session = nullptr;
    quint64 m_sessionSerial = 0;
    MirrorStateManager *m_mirrorState = nullptr;
    desktop_heartbeat *m_heartbeat = nullptr;
    QString m_castTarget;
    int m_reconnectCount = 0;
    bool m_outcomeReported = false;
    QTimer *m_restartTimer;
    QTimer *m_stopWaitTimer;
    quint32 m_stopWaitStart = 0;

    QHash<QString, QJsonObject> m_replies;

    desktop_preview_v2 *m_preview = nullptr;
    DevicesManager *m_devices;
    ConnectDeviceHelper *m_connectHelper;

    Messenger *m_messenger = nullptr;
    QString m_serverName;
    QString m_serverIp;
    short m_castMode = -1;
    short m_mirrorMode = -1;
    short m_maxCastScreen = -1;
    short m_fullScreenMode = -1;
    short m_rotation = 0;
    QString m_controlIp;
    int m_requestCastType = -1;

    // Connections waiting for a later answer.
    quint64 m_castAsker = 0;
    quint64 m_connectAsker = 0;
    quint64 m_passwordAsker = 0;
    quint64 m_controlAsker = 0;
    quint64 m_requestCastAsker = 0;
    quint64 m_cancelFullScreenAsker = 0;
};
