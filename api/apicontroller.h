#pragma once

#include "cast/castcontroller.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVariantMap>

#include <memory>

class ConnectDeviceHelper;
class DevicesManager;
class Messenger;
class QTcpSocket;
class desktop_preview_v2;

// Carries out the commands of the local control API with a cast controller
// of its own (session, mirror-state channel, heartbeat), a control channel
// to one receiver, a preview window, the API's device list and connect
// helper. It does not use the main window.
//
// All of its state belongs to the thread that made it (the GUI thread): the
// connections hand each command over with post(), and every collaborator
// reports through queued signals. Replies leave through sendMsg, tagged
// with the connection that asked (0: every open connection). An answer that
// comes later goes to the connection whose command it answers, whatever
// other connections asked meanwhile.
class ApiController : public QObject {
    Q_OBJECT
public:
    // The control states: the inputs of the control channel's state machine
    // (updateControlState), raised by commands and by the channel's codes.
    enum ControlState : int {
        CONTROL_OPEN = 0,              // "startControlServer" with an address
        CONTROL_CLOSE = 1,             // "stopControlServer"
        CONTROL_CONNECT_FAILED = 2,    // the channel could not connect
        CONTROL_CONNECTED = 3,         // the channel is connected
        CONTROL_HEARTBEAT_MISSING = 4, // its heartbeats go unanswered
        CONTROL_DROPPED = 5,           // the receiver dropped this client
        CONTROL_BAD_ADDRESS = 6,       // "startControlServer" without a usable address
        CONTROL_REQUEST_CAST = 7,      // "controlServerRequestCast"
        CONTROL_CANCEL_FULLSCREEN = 8, // "controlServerCancelFullScreen"
        CONTROL_FULLSCREEN_LEFT = 9,   // the receiver left full screen
        CONTROL_REQUEST_ACCEPTED = 10, // answers to a request
        CONTROL_REQUEST_REFUSED = 11,
        CONTROL_REQUEST_TIMEOUT = 12,
        CONTROL_SERVER_NAME_CHANGED = 13, // notices for every program
        CONTROL_MAX_SCREENS_CHANGED = 14,
        CONTROL_FULLSCREEN_MODE_CHANGED = 15,
    };

    // The process-wide controller, made on first use on the calling thread.
    static ApiController *instance();

    // Runs one command on the controller's thread, after the ones posted
    // before it. asker: the connection's tag for the replies; peer: its name
    // in the log ("address:port"), against which the command's log lines
    // count.
    void post(int command, const QVariantMap &parameters, quint64 asker, const QString &peer = QString());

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

    bool isSharing() const { return m_cast.isCasting(); }
    CastController &castController() { return m_cast; }
    // Ends what the controller runs (cast, heartbeat, control channel,
    // preview) when the API goes before the program ends: none of their
    // threads may outlive the application.
    void stopAll();
    ConnectDeviceHelper *connectHelper() const { return m_connectHelper; }

    // The pause before a cast to a new address replaces a running one.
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
    ~ApiController() override;

    void runCommand(int command, const QVariantMap &parameters, quint64 asker, const QString &peer);

    void startMirror(const QString &ip);
    // Ends the session and whatever waited to restart it; the heartbeat goes
    // on, reporting no cast.
    void stopMirror();
    // The outcomes of the wait after a lost connection.
    void receiverEndedCast();
    void castLost();
    // Raises a control state for the state machine, remembering who asked
    // and what (the request's type, the channel's address) until its turn.
    void raiseControlState(ControlState state, quint64 asker = 0, int number = 0, const QString &text = QString());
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

    // The connection whose command runs now, for the log's rate limit;
    // empty outside commands.
    QString m_commandPeer;

    CastController m_cast;
    QString m_castTarget;
    int m_reconnectCount = 0;
    bool m_outcomeReported = false;

    QHash<QString, QJsonObject> m_replies;

    std::unique_ptr<desktop_preview_v2> m_preview;
    DevicesManager *m_devices;
    ConnectDeviceHelper *m_connectHelper;

    std::unique_ptr<Messenger> m_messenger;
    QString m_serverName;
    QString m_serverIp;
    short m_castMode = -1;
    short m_mirrorMode = -1;
    short m_maxCastScreen = -1;
    short m_fullScreenMode = -1;
    short m_rotation = 0;
    QString m_controlIp;
    int m_requestCastType = -1;

    // Control states raised and not handled yet, in order, with who asked.
    struct RaisedState {
        int state;
        quint64 asker;
        int number;
        QString text;
    };
    QQueue<RaisedState> m_raisedStates;

    // Connections waiting for a later answer.
    quint64 m_castAsker = 0;
    quint64 m_connectAsker = 0;
    quint64 m_passwordAsker = 0;
    quint64 m_controlAsker = 0; // the channel being opened
    quint64 m_requestCastAsker = 0;
    quint64 m_cancelFullScreenAsker = 0;
    // A connect or password exchange was asked for and its result is not
    // handled yet: another one is dropped until then.
    bool m_exchangePending = false;
};
