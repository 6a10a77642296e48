/*
 * Runs one exchange at a time with a receiver, away from the caller, and reports its outcome by
 * signal. connectDevice picks the exchange from the form of the code, and checkPassword sends a
 * password to a given address. Both claim m_busy before writing the shared m_ip and m_code; the
 * exchange copies these under the mutex, emits its result and then clears m_busy.
 */
#include "api/connectdevicehelper.h"

#include "connect/addresscodes.h"
#include "connect/cmdport.h"
#include "connect/connectserverhelper.h"
#include "connect/featuremask.h"
#include "core/hasipaddress.h"
#include "core/logger.h"
#include "core/socketporttool.h"

#include <QDebug>
#include <QTcpSocket>

ConnectDeviceHelper::ConnectDeviceHelper(QObject *parent) : QObject(parent)
{
    // The PIN candidates come from the window's connect helper; made here,
    // it belongs to this thread and not to an exchange thread that ends.
    ConnectServerHelper::instance();
}

// A running exchange keeps the connect and proof waits it copied at its start, but infoReplyMs is
// read anew for each info request, so a change to it reaches the requests still to come.
void ConnectDeviceHelper::setTiming(const Timing &timing)
{
    QMutexLocker lock(&m_mutex);
    m_timing = timing;
}

ConnectDeviceHelper::Timing ConnectDeviceHelper::timing() const
{
    QMutexLocker lock(&m_mutex);
    return m_timing;
}

// Copies code and address under one lock, so the two belong to the same request.
ConnectDeviceHelper::Request ConnectDeviceHelper::request() const
{
    QMutexLocker lock(&m_mutex);
    return {m_code, m_ip};
}

bool ConnectDeviceHelper::takeBusy()
{
    // Busy is taken before the request's fields are written, so a second
    // request can never change what a running exchange works on.
    bool idle = false;
    // Of two callers at the same moment, one swaps false for true and the other gets false back.
    return m_busy.compare_exchange_strong(idle, true);
}

bool ConnectDeviceHelper::connectDevice(const QString &code)
{
    // Turns a call away before it resets ports that a running exchange may have stored; the claim
    // itself is made by takeBusy below.
    if (m_busy)
        return false;
    socketPortTool::instance()->resetPorts();
    void (ConnectDeviceHelper::*exchange)() = nullptr;
    QString ip;
    bool byIp = false;
    // Eight letters give the address itself, six digits only its host part, which is why that
    // exchange has to try candidates. Anything else, such as "12345678" with eight characters but
    // no letters, goes on to the address check.
    if (code.size() == 8 && isEightLetterCode(code)) {
        ip = eightLetterCodeToIp(code.toUpper());
        exchange = &ConnectDeviceHelper::doConnectDevice8BitLetter;
    } else if (code.size() == 6 && isSixDigitCode(code)) {
        ip = sixDigitCodeToHostPart(code);
        exchange = &ConnectDeviceHelper::doConnectDevice6BitDigital;
    } else if (!hasIPAddress(code)) {
        // Answered within this call, without an exchange and without taking m_busy; true here
        // means that a result was delivered, not that a connection exists.
        emit connectResultSignal(0, QStringLiteral("0.0.0.0"), QString());
        return true;
    } else {
        ip = code;
        byIp = true;
        exchange = &ConnectDeviceHelper::doConnectDeviceIP;
    }
    if (!takeBusy())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_code = code;
        m_ip = ip;
        m_byIp = byIp;
    }
    // The code itself is never logged.
    LOG_DEBUG() << "ip is " << ip;
    // The lambda holds a bare this, so the helper must outlive the exchange.
    cmdport::startOneShot([this, exchange] { (this->*exchange)(); });
    return true;
}

bool ConnectDeviceHelper::checkPassword(const QString &ip, const QString &password)
{
    if (!takeBusy())
        return false;
    {
        QMutexLocker lock(&m_mutex);
        m_ip = ip;
        m_code = password;
    }
    cmdport::startOneShot([this] { doCheckPassword(); });
    return true;
}

QStringList ConnectDeviceHelper::candidateIpsForCode(const QString &code)
{
    return ConnectServerHelper::instance()->candidateIpsForCode(code);
}

void ConnectDeviceHelper::getDynamicPort(QTcpSocket *socket)
{
    const QString text = cmdport::exchange(socket, cmdport::listenedPortRequest(), timing().infoReplyMs);
    LOG_DEBUG() << "ConnectDeviceHelper::getDynamicPort" << "rect content" << text;
    socketPortTool::instance()->pausePortJson(text);
}

QString ConnectDeviceHelper::readServerInfo(QTcpSocket *socket, QString *mask)
{
    const QString info = cmdport::exchange(socket, cmdport::serverInfoRequest(), timing().infoReplyMs);
    qDebug() << "rect content" << info.size() << "bytes";
    QString name;
    // An empty reply is not parsed. The mask is cleared on failure so that the caller tests no
    // bits left by a failed parse.
    if (info.isEmpty() || !ConnectServerHelper::parseServerInfo(info, &name, mask)) {
        mask->clear();
        return QString();
    }
    // A receiver with this bit is asked for its ports on the same, still open socket.
    if (feature::hasBit(*mask, feature::MovedPorts))
        getDynamicPort(socket);
    return name;
}

bool ConnectDeviceHelper::proveCode(QTcpSocket *socket, const QString &text, int replyMs)
{
    bool arrived = false;
    const QString ret = cmdport::exchange(socket, cmdport::checkPasswordRequest(text), replyMs, &arrived);
    qDebug("ret: %d", int(arrived));
    // The substring decides, so an empty reply counts as a refusal; the arrived flag serves only
    // the log line.
    if (!ret.contains(QLatin1String("success"))) {
        LOG_DEBUG() << "get password error!";
        return false;
    }
    return true;
}

void ConnectDeviceHelper::doConnectDeviceIP()
{
    const Request r = request();
    const Timing t = timing();
    int result = 0;
    QString name;
    std::unique_ptr<QTcpSocket> socket = cmdport::open(r.ip, t.addressConnectMs);
    if (socket) {
        LOG_DEBUG() << "start get server info...";
        QString mask;
        name = readServerInfo(socket.get(), &mask);
        // 0 remains when the address could not be opened; 2 says that the receiver wants a
        // password, which checkPassword sends in an exchange of its own.
        result = feature::hasBit(mask, feature::PasswordRequired) ? 2 : 1;
    } else {
        LOG_DEBUG() << "connect to 8121 error ip:" << r.ip;
    }
    socket.reset();
    // The result goes out before another request can be taken.
    emit connectResultSignal(result, name);
    m_busy = false;
}

void ConnectDeviceHelper::doConnectDevice8BitLetter()
{
    const Request r = request();
    const Timing t = timing();
    int result = 0;
    QString name;
    std::unique_ptr<QTcpSocket> socket = cmdport::open(r.ip, t.letterConnectMs);
    // The code is proved before the server info is read, on the same socket. It goes out as typed;
    // only the address was derived from its upper-case form.
    if (socket && proveCode(socket.get(), r.code, t.letterReplyMs)) {
        result = 1;
        QString mask;
        name = readServerInfo(socket.get(), &mask);
    }
    socket.reset();
    emit connectResultSignal(result, r.ip, name);
    m_busy = false;
}

void ConnectDeviceHelper::doConnectDevice6BitDigital()
{
    Request r = request();
    const Timing t = timing();
    int result = 0;
    QString name;
    QString lastTried = r.ip;
    // Candidates are tried in turn until one accepts the code: if the second of three does, the
    // third is never contacted and the second is reported. If none does, the result is 0 with the
    // last one tried, or with the host part when the list is empty.
    for (const QString &candidate : candidateIpsForCode(r.code)) {
        {
            QMutexLocker lock(&m_mutex);
            m_ip = candidate;
        }
        lastTried = candidate;
        LOG_DEBUG() << "slipce ip is::" << candidate;
        std::unique_ptr<QTcpSocket> socket = cmdport::open(candidate, t.pinConnectMs);
        if (socket && proveCode(socket.get(), r.code, t.pinReplyMs)) {
            result = 1;
            QString mask;
            name = readServerInfo(socket.get(), &mask);
            break;
        }
    }
    emit connectResultSignal(result, lastTried, name);
    m_busy = false;
}

void ConnectDeviceHelper::doCheckPassword()
{
    const Request r = request();
    const Timing t = timing();
    int result = 0;
    std::unique_ptr<QTcpSocket> socket = cmdport::open(r.ip, t.passwordConnectMs);
    // The result is 0 both for an unreachable receiver and for a refused password; the signal does
    // not tell them apart.
    if (socket && proveCode(socket.get(), r.code, t.passwordReplyMs))
        result = 1;
    socket.reset();
    emit checkPsResultSignal(result);
    m_busy = false;
}
