#pragma once

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

class QTcpSocket;

// Proves a receiver address, a 6-digit PIN or an 8-letter code against the
// receiver's command port, and checks passwords, for the local control API.
// One exchange runs at a time, on a one-shot thread of its own; a request
// made while one runs is dropped without a result. Results arrive through
// the signals, from the exchange's thread; the exchange counts as running
// until its result is out.
class ConnectDeviceHelper : public QObject {
    Q_OBJECT
public:
    struct Timing {
        int addressConnectMs = 2000;
        int infoReplyMs = 2000;
        int letterConnectMs = 4000;
        int letterReplyMs = 4000;
        int pinConnectMs = 3000;
        int pinReplyMs = 3000;
        int passwordConnectMs = 3000;
        int passwordReplyMs = 3000;
    };

    explicit ConnectDeviceHelper(QObject *parent = nullptr);

    // False when the request was dropped because an exchange runs; a text
    // that is no code and no address is answered at once (0, "0.0.0.0", "").
    bool connectDevice(const QString &code);
    bool checkPassword(const QString &ip, const QString &password);
    bool isBusy() const { return m_busy; }

    // The addresses a 6-digit code may stand for, in the order they are tried.
    QStringList candidateIpsForCode(const QString &code);
    // Asks the receiver on the open socket for its ports and applies them.
    void getDynamicPort(QTcpSocket *socket);

    void setTiming(const Timing &timing);

signals:
    void connectResultSignal(int result, QString name);
    void connectResultSignal(int result, QString ip, QString name);
    void checkPsResultSignal(int result);

public slots:
    void doConnectDeviceIP();
    void doConnectDevice8BitLetter();
    void doConnectDevice6BitDigital();
    void doCheckPassword();

private:
    struct Request {
        QString code;   // the code or the password: never logged
        QString ip;
    };
    Request request() const;
    Timing timing() const;
    // Takes busy; false when an exchange runs.
    bool takeBusy();
    // "getServerInfo" on the open socket: the receiver's name (empty when
    // the reply is unusable) and its feature mask; asks for the ports when
    // the mask says they move.
    QString readServerInfo(QTcpSocket *socket, QString *mask);
    // "CHECKPASSWORD" with text on the open socket; true on "success".
    bool proveCode(QTcpSocket *socket, const QString &text, int replyMs);

    mutable QMutex m_mutex; // guards the fields below
    QString m_code;
    QString m_ip;
    bool m_byIp = false;
    Timing m_timing;
    std::atomic<bool> m_busy{false};
};
