#pragma once

#include "connect/cmdport.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class QTcpSocket;

// True when the system runs natively on a 64-bit x86 or Itanium processor.
bool getNativeArchitecture();

// Turns what the user chose (a receiver picked from the list, a typed
// address, 6-digit PIN or 8-letter code, a command-line target) into one
// connect result for the main window. Receivers whose feature mask asks for
// it are queried over the command port on a one-shot worker thread for their
// password setting, name, feature mask and, when they move their ports, the
// current port table. One exchange runs at a time (busy). An address that
// the main window's device registry lists with a mask that needs no query is
// answered from the registry without asking the receiver.
//
// Every attempt ends in exactly one of connect_device_signal,
// signalGetServerInforError, signalIPError, or nothing when cancelled.
class ConnectServerHelper : public QObject {
    Q_OBJECT
public:
    // Connect and reply waits of the exchanges, in milliseconds.
    struct Timing {
        int addressConnectMs = 2000;   // typed address, list entry, command line
        int addressReplyMs = 2000;     // password setting and information after it
        int letterConnectMs = 4000;    // 8-letter code
        int letterReplyMs = 4000;      // its check and information
        int pinConnectMs = 3000;       // each candidate of a 6-digit code
        int pinCheckMs = 3000;         // its check
        int pinInfoMs = 4000;          // its information
        int portsReplyMs = 2000;       // "getListenedPort "
    };

    static ConnectServerHelper *instance();

    // Set while an exchange runs; the address pages start nothing then.
    bool isBusy() const { return m_busy; }

    // A target from the command line, a second-instance message or a
    // shortcut. The port table is kept; the code is not used by the exchange.
    void connectByCmd(const QString &address, const QString &code);

    void showIPConnectHistory(const QString &text);
    void hideIPConnectHistory();

    // Asks the receiver on the open socket for its ports and applies them.
    void getDynamicPort(QTcpSocket *socket);
    // The addresses a 6-digit code may stand for, in the order they are tried.
    QStringList candidateIpsForCode(const QString &code);
    // Emits the result for a list entry without asking the receiver.
    void emitListDevice(const QString &ip, const QString &name, const QString &feature);

    // Test seams: shorter waits, and the local addresses of the code search.
    void setTiming(const Timing &timing);
    void setLocalAddressProvider(std::function<QStringList()> provider);

signals:
    void connect_device_signal(QString ip, bool isKelvadonPro, QString name, bool havePassword, bool byIp,
                               bool isPreviewV2, QString pincode, bool byCmd);
    void signalGetServerInforError();
    void showIPConnectHistorySignal(QString text);
    void hideIPConnectHistorySignal();
    void signalIPError();
    void connecttingSignal();
    void connectFinishSignal();

public slots:
    // The four exchanges. Each runs on its own worker thread for the attempt
    // that started it; called directly, they run for the current attempt.
    void doConnectDeviceIP();
    void doConnectDevice8BitLetter();
    void doConnectDevice6BitDigital();
    void doConnectDeviceByCmd();
    void on_btn_enter_clicked(const QString &pincode, bool formDeviceList = false);
    void on_clicked_connect_device(const QString &ip, const QString &name, const QString &sn);
    // The running exchange ends after its current wait, without a result.
    void cancelConnectEvent();

    // Reads the receiver-information reply: false when it is not a JSON
    // object with "name" and "feature"; else both as text, double quotes
    // removed.
    static bool parseServerInfo(const QString &reply, QString *name, QString *feature);

private:
    ConnectServerHelper();

    // What one exchange works on, fixed when it starts.
    struct Attempt {
        QString ip;
        QString pincode;
        bool byIp = false;
        cmdport::CancelToken cancel;
    };
    enum class Exchange { Address, ByCmd, EightLetter, SixDigit };

    Attempt currentAttempt();
    // Takes busy for the attempt's exchange and makes its cancel mark the one
    // cancelConnectEvent reaches; false when another exchange holds busy or
    // the attempt was cancelled before it began.
    bool acquireBusy(const Attempt &attempt);
    void releaseBusy();
    void startExchange(Exchange kind);
    void runExchange(Exchange kind, const Attempt &attempt);
    void runAddressExchange(const Attempt &attempt, bool byCmd);
    void runEightLetterExchange(const Attempt &attempt);
    void runSixDigitExchange(const Attempt &attempt);
    // Proves the attempt's code on the open socket, then reads the
    // receiver's information (and its ports when it moves them) and emits
    // the result for ip. False when the code was refused, the information
    // was unusable or the attempt was cancelled before the information came.
    bool proveCode(QTcpSocket *socket, const QString &ip, const Attempt &attempt, int checkMs, int infoMs);
    void getDynamicPort(QTcpSocket *socket, int replyWaitMs);
    void emitListDevice(const QString &ip, const QString &name, const QString &feature, bool byIp);
    Timing timing() const;

    std::atomic<bool> m_busy{false};
    mutable QMutex m_mutex;   // guards the fields below
    QString m_ip;
    QString m_pincode;
    bool m_byIp = false;
    cmdport::CancelToken m_cancel;        // of the latest attempt
    cmdport::CancelToken m_runningCancel; // of the exchange holding busy, if any
    Timing m_timing;
    std::function<QStringList()> m_localAddresses;
};
