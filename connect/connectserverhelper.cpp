/*
 * Resolves a typed code, an address or a list entry to a receiver and reports the outcome by
 * signals. The slots store the target in the mutex-guarded fields, and startExchange() copies
 * these into an Attempt for a worker thread, so later input does not alter an exchange under way.
 * runExchange() picks the exchange, which takes busy before it opens a socket and releases it
 * before connectFinishSignal. Cancelling sets a shared flag that the exchanges test between their
 * blocking steps, so a wait already begun still runs to its end.
 */
#include "connect/connectserverhelper.h"

#include "connect/addresscodes.h"
#include "connect/deviceregistry.h"
#include "connect/featuremask.h"
#include "core/hardinfomanager.h"
#include "core/hasipaddress.h"
#include "core/logger.h"
#include "core/networkjson.h"
#include "core/socketporttool.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTcpSocket>
#include <QVariantMap>

bool getNativeArchitecture()
{
    // This asks for the processor the system runs on, not the one the program was built for, so a
    // 32-bit build on 64-bit Windows can still give true.
    const QString arch = QSysInfo::currentCpuArchitecture();
    return arch == QLatin1String("x86_64") || arch == QLatin1String("ia64");
}

ConnectServerHelper *ConnectServerHelper::instance()
{
    // Made once on first use, safely from any thread; never deleted.
    static ConnectServerHelper *const helper = new ConnectServerHelper();
    return helper;
}

// The first cancel mark is made here so that cancelConnectEvent() has one to set even before any
// attempt was started.
ConnectServerHelper::ConnectServerHelper() : QObject(nullptr), m_cancel(cmdport::newCancelToken()) {}

void ConnectServerHelper::setTiming(const Timing &timing)
{
    // Exchanges read the waits on their worker threads, hence the lock. An exchange that has
    // already taken its copy keeps the old values for the waits it reads from that copy.
    QMutexLocker lock(&m_mutex);
    m_timing = timing;
}

ConnectServerHelper::Timing ConnectServerHelper::timing() const
{
    QMutexLocker lock(&m_mutex);
    return m_timing;
}

void ConnectServerHelper::setLocalAddressProvider(std::function<QStringList()> provider)
{
    QMutexLocker lock(&m_mutex);
    m_localAddresses = std::move(provider);
}

void ConnectServerHelper::showIPConnectHistory(const QString &text)
{
    emit showIPConnectHistorySignal(text);
}

void ConnectServerHelper::hideIPConnectHistory()
{
    emit hideIPConnectHistorySignal();
}

void ConnectServerHelper::on_btn_enter_clicked(const QString &pincode, bool formDeviceList)
{
    // Sent before the input is judged, so input that fits no form must also send
    // connectFinishSignal to close the pair.
    emit connecttingSignal();
    // This has to come before the worker starts, because the exchange may set the ports again
    // through getDynamicPort().
    socketPortTool::instance()->resetPorts();

    Exchange kind;
    QString ip;
    {
        QMutexLocker lock(&m_mutex);
        m_pincode = pincode;
        if (isEightLetterCode(pincode) && pincode.size() == 8) {
            m_byIp = false;
            // Only the address is worked out from the upper-case form. m_pincode keeps the code as
            // typed, and that is what proveCode() sends.
            m_ip = eightLetterCodeToIp(pincode.toUpper());
            kind = Exchange::EightLetter;
        } else if (isSixDigitCode(pincode) && pincode.size() == 6) {
            m_byIp = false;
            // This value is provisional: runSixDigitExchange() tries the addresses from
            // candidateIpsForCode() and overwrites m_ip with each one it tries.
            m_ip = sixDigitCodeToHostPart(pincode);
            kind = Exchange::SixDigit;
        } else if (hasIPAddress(pincode)) {
            m_ip = pincode;
            // True only for an address the user typed. on_clicked_connect_device() passes true for
            // formDeviceList, so a list entry is reported with byIp false.
            m_byIp = !formDeviceList;
            kind = Exchange::Address;
        } else {
            // The mutex is not recursive. A directly connected slot that calls back into the
            // helper, for instance cancelConnectEvent(), would deadlock if the lock were still
            // held during the signals.
            lock.unlock();
            emit signalIPError();
            emit connectFinishSignal();
            return;
        }
        // Copied under the lock for the log line below, as the worker may already be rewriting
        // m_ip by then.
        ip = m_ip;
    }
    startExchange(kind);
    // The typed code itself is never logged.
    LOG_DEBUG() << "ip is " << ip;
}

// Here sn is the feature mask: it decides whether a query is needed and is handed on to
// emitListDevice() as the mask. When no query is needed the result is emitted at once on the
// calling thread, without a worker.
void ConnectServerHelper::on_clicked_connect_device(const QString &ip, const QString &name, const QString &sn)
{
    {
        QMutexLocker lock(&m_mutex);
        m_byIp = false;
    }
    socketPortTool::instance()->resetPorts();
    if (feature::needsServerQuery(sn))
        on_btn_enter_clicked(ip, true);
    else
        emitListDevice(ip, name, sn);
}

void ConnectServerHelper::connectByCmd(const QString &address, const QString &code)
{
    emit connecttingSignal();
    {
        QMutexLocker lock(&m_mutex);
        m_byIp = false;
        m_ip = address;
        m_pincode = code;
    }
    startExchange(Exchange::ByCmd);
}

void ConnectServerHelper::cancelConnectEvent()
{
    // The latest attempt may not have begun yet, and an attempt that found
    // the helper busy never runs: the exchange that holds busy is marked too.
    QMutexLocker lock(&m_mutex);
    *m_cancel = true;
    if (m_runningCancel)
        *m_runningCancel = true;
}

bool ConnectServerHelper::acquireBusy(const Attempt &attempt)
{
    // An attempt cancelled before its thread got going (its click may even
    // have come while another exchange ran, which has ended since) does
    // nothing: the user has already closed its waiting dialog.
    if (*attempt.cancel)
        return false;
    bool idle = false;
    // Test and set are one atomic step. Two workers may both pass the earlier look in
    // runExchange(), but only one of them gets through here.
    if (!m_busy.compare_exchange_strong(idle, true)) {
        LOG_DEBUG() << "ConnectServerHelper" << "an exchange runs, this attempt is dropped";
        return false;
    }
    QMutexLocker lock(&m_mutex);
    // Kept apart from m_cancel, which the next startExchange() replaces while this exchange may
    // still be running.
    m_runningCancel = attempt.cancel;
    return true;
}

void ConnectServerHelper::releaseBusy()
{
    {
        // The mark is dropped before busy is cleared. In the other order a new exchange could take
        // busy and store its own mark, which this reset would then wipe, leaving it out of reach
        // of a cancel.
        QMutexLocker lock(&m_mutex);
        m_runningCancel.reset();
    }
    m_busy = false;
}

void ConnectServerHelper::emitListDevice(const QString &ip, const QString &name, const QString &feature)
{
    bool byIp;
    {
        QMutexLocker lock(&m_mutex);
        byIp = m_byIp;
    }
    emitListDevice(ip, name, feature, byIp);
}

void ConnectServerHelper::emitListDevice(const QString &ip, const QString &name, const QString &mask, bool byIp)
{
    emit connect_device_signal(ip, feature::hasBit(mask, feature::ControlChannel), name,
                               feature::hasBit(mask, feature::PasswordRequired), byIp,
                               feature::hasBit(mask, feature::PreviewV2), QString(), false);
}

ConnectServerHelper::Attempt ConnectServerHelper::currentAttempt()
{
    // The copy shares the cancel mark rather than duplicating it, so a later cancelConnectEvent()
    // still reaches an attempt made here.
    QMutexLocker lock(&m_mutex);
    return Attempt{m_ip, m_pincode, m_byIp, m_cancel};
}

void ConnectServerHelper::startExchange(Exchange kind)
{
    Attempt attempt;
    {
        // Each exchange starts with a cancel mark of its own.
        QMutexLocker lock(&m_mutex);
        m_cancel = cmdport::newCancelToken();
        attempt = Attempt{m_ip, m_pincode, m_byIp, m_cancel};
    }
    // The lambda holds its own copy of the attempt, strings and share of the mark included.
    // Capturing this is sound because the single instance is never deleted.
    cmdport::startOneShot([this, kind, attempt]() { runExchange(kind, attempt); });
}

void ConnectServerHelper::doConnectDeviceIP()
{
    runExchange(Exchange::Address, currentAttempt());
}

void ConnectServerHelper::doConnectDeviceByCmd()
{
    runExchange(Exchange::ByCmd, currentAttempt());
}

void ConnectServerHelper::doConnectDevice8BitLetter()
{
    runExchange(Exchange::EightLetter, currentAttempt());
}

void ConnectServerHelper::doConnectDevice6BitDigital()
{
    runExchange(Exchange::SixDigit, currentAttempt());
}

void ConnectServerHelper::runExchange(Exchange kind, const Attempt &attempt)
{
    // An early look that also covers answers from the registry, which do not take busy themselves.
    // The binding test is the one in acquireBusy().
    if (m_busy) {
        LOG_DEBUG() << "ConnectServerHelper" << "an exchange runs, this attempt is dropped";
        return;
    }
    switch (kind) {
    case Exchange::Address:
        runAddressExchange(attempt, false);
        break;
    case Exchange::ByCmd:
        runAddressExchange(attempt, true);
        break;
    case Exchange::EightLetter:
        runEightLetterExchange(attempt);
        break;
    case Exchange::SixDigit:
        runSixDigitExchange(attempt);
        break;
    }
}

// The two outputs are written only on success; on false they keep what they held.
bool ConnectServerHelper::parseServerInfo(const QString &reply, QString *name, QString *feature)
{
    QJsonParseError error;
    const QJsonDocument doc = networkjson::parse(reply.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    // Going through QVariant lets a number serve as text: a "feature" of 5 becomes "5", where
    // QJsonValue::toString() would give an empty string.
    const QVariantMap map = doc.object().toVariantMap();
    if (!map.contains(QStringLiteral("name")) || !map.contains(QStringLiteral("feature")))
        return false;
    *name = map.value(QStringLiteral("name")).toString().remove(QLatin1Char('"'));
    *feature = map.value(QStringLiteral("feature")).toString().remove(QLatin1Char('"'));
    return true;
}

void ConnectServerHelper::getDynamicPort(QTcpSocket *socket)
{
    getDynamicPort(socket, timing().portsReplyMs);
}

void ConnectServerHelper::getDynamicPort(QTcpSocket *socket, int replyWaitMs)
{
    const QString reply = cmdport::exchange(socket, cmdport::listenedPortRequest(), replyWaitMs);
    LOG_DEBUG() << "ConnectServerHelper::getDynamicPort" << "rect content" << reply;
    socketPortTool::instance()->pausePortJson(reply);
}

QStringList ConnectServerHelper::candidateIpsForCode(const QString &code)
{
    std::function<QStringList()> provider;
    {
        QMutexLocker lock(&m_mutex);
        // The provider is copied under the lock and called outside it, so it may take its time or
        // use the helper without blocking other threads.
        provider = m_localAddresses;
    }
    const QStringList locals = provider ? provider() : HardInfoManager::localIPAddressList();
    QStringList candidates;
    for (const QString &local : locals) {
        // Two local addresses in one /16 give the same address twice; both
        // are tried.
        candidates.append(codeToIp(code, local));
        const QStringList parts = local.split(QLatin1Char('.'));
        // Text with fewer than four dotted parts, such as "::1", has no gateway to derive.
        if (parts.size() > 3) {
            const QString gateway = QStringList(parts.mid(0, 3)).join(QLatin1Char('.')) + QStringLiteral(".1");
            if (!candidates.contains(gateway))
                candidates.append(gateway);
        }
    }
    return candidates;
}

// A typed address, a list entry that needs a query, or a command-line target.
void ConnectServerHelper::runAddressExchange(const Attempt &a, bool byCmd)
{
    DeviceEntry entry;
    // A listed receiver whose mask needs no query is answered here, before busy is taken and
    // without a socket. One that does need a query falls through to the exchange below.
    if (DeviceRegistry::instance()->findDevice(a.ip, entry)) {
        LOG_DEBUG() << "get server infor from VexoraDeviceListView !";
        if (*a.cancel)
            return;
        if (!feature::needsServerQuery(entry.feature)) {
            emitListDevice(a.ip, entry.name, entry.feature, a.byIp);
            return;
        }
    }

    if (!acquireBusy(a))
        return;
    const Timing t = timing();
    std::unique_ptr<QTcpSocket> socket = cmdport::open(a.ip, t.addressConnectMs);
    if (!socket) {
        if (!byCmd) {
            LOG_DEBUG() << "connect to 8121 error ip:" << a.ip;
        }
        if (!*a.cancel)
            emit signalGetServerInforError();
    } else if (!*a.cancel) {
        qDebug() << "start get server info...";
        const QString ps = cmdport::exchange(socket.get(), cmdport::passwordConfigRequest(), t.addressReplyMs);
        qDebug() << "ps content" << ps;
        // A provisional answer, used only when the receiver then sends no information. Otherwise
        // the PasswordRequired bit of the mask replaces it.
        bool havePassword = !ps.isEmpty() && ps.contains(QLatin1String("password"));
        if (!*a.cancel) {
            const QString info = cmdport::exchange(socket.get(), cmdport::serverInfoRequest(), t.addressReplyMs);
            qDebug() << "rect content" << info;
            QString name;
            QString mask;
            if (*a.cancel) {
                // cancelled after the wait: no result
            } else if (info.isEmpty()) {
                // The receiver accepted the connection but sent no information in time. It is
                // still reported, with a placeholder name and without control channel or preview.
                emit connect_device_signal(a.ip, false, tr("unknow device"), havePassword, a.byIp, false, QString(),
                                           byCmd);
            } else if (parseServerInfo(info, &name, &mask)) {
                const bool movedPorts = feature::hasBit(mask, feature::MovedPorts);
                // The ports are fetched over the same connection before the result is emitted, so
                // they have been handed to socketPortTool when the window reacts to the signal.
                if (movedPorts)
                    getDynamicPort(socket.get(), t.portsReplyMs);
                if (!byCmd) {
                    LOG_DEBUG() << "ConnectServerHelper::doConnectDeviceIP" << " dynamicPort " << movedPorts
                                << " feature " << mask;
                }
                havePassword = feature::hasBit(mask, feature::PasswordRequired);
                // Tested again because the port query above may have waited up to portsReplyMs.
                if (!*a.cancel)
                    emit connect_device_signal(a.ip, feature::hasBit(mask, feature::ControlChannel), name,
                                               havePassword, a.byIp, feature::hasBit(mask, feature::PreviewV2),
                                               QString(), byCmd);
            }
            // Unusable information gives no result at all.
        }
    }
    socket.reset();
    // Busy is clear before the window hears that the exchange has ended, so
    // the next attempt can start at once.
    releaseBusy();
    emit connectFinishSignal();
}

// Works through up to three exchanges on one connection: the check, the information and, for moved
// ports, the port table. The caller owns the socket and reports the failure; this method emits
// nothing but a good result.
bool ConnectServerHelper::proveCode(QTcpSocket *socket, const QString &ip, const Attempt &a, int checkMs,
                                    int infoMs)
{
    bool arrived = false;
    const QString ret = cmdport::exchange(socket, cmdport::checkPasswordRequest(a.pincode), checkMs, &arrived);
    qDebug("ret: %d", int(arrived));
    qDebug() << ret;
    if (*a.cancel)
        return false;
    if (!ret.contains(QLatin1String("success"))) {
        LOG_DEBUG() << "get password error!";
        return false;
    }
    qDebug() << "start get server info...";
    const QString info = cmdport::exchange(socket, cmdport::serverInfoRequest(), infoMs);
    QString name;
    QString mask;
    if (*a.cancel || info.isEmpty() || !parseServerInfo(info, &name, &mask))
        return false;
    if (feature::hasBit(mask, feature::MovedPorts))
        getDynamicPort(socket);
    // The password flag is false because the code has just been accepted; the code travels along
    // as pincode. A cancel during the port query suppresses the signal but still returns true.
    if (!*a.cancel)
        emit connect_device_signal(ip, feature::hasBit(mask, feature::ControlChannel), name, false, a.byIp,
                                   feature::hasBit(mask, feature::PreviewV2), a.pincode, false);
    return true;
}

void ConnectServerHelper::runEightLetterExchange(const Attempt &a)
{
    if (!acquireBusy(a))
        return;
    const Timing t = timing();
    bool succeeded = false;
    std::unique_ptr<QTcpSocket> socket = cmdport::open(a.ip, t.letterConnectMs);
    // With the default waits a slow receiver can hold this exchange for about 14 seconds: 4 to
    // connect, 4 for the check, 4 for the information and 2 for the ports.
    if (socket && !*a.cancel)
        succeeded = proveCode(socket.get(), a.ip, a, t.letterReplyMs, t.letterReplyMs);
    if (!succeeded && !*a.cancel)
        emit signalGetServerInforError();
    socket.reset();
    releaseBusy();
    emit connectFinishSignal();
}

void ConnectServerHelper::runSixDigitExchange(const Attempt &a)
{
    if (!acquireBusy(a))
        return;
    const Timing t = timing();
    bool succeeded = false;
    std::unique_ptr<QTcpSocket> socket;
    const QStringList candidates = candidateIpsForCode(a.pincode);
    // Candidates are tried one after another, and one that does not answer costs up to
    // pinConnectMs. Three silent ones take about 9 seconds with the defaults.
    for (const QString &candidate : candidates) {
        if (*a.cancel)
            break;
        {
            QMutexLocker lock(&m_mutex);
            m_ip = candidate;
        }
        LOG_DEBUG() << "slipce ip is::" << candidate;
        // Closes the previous candidate's connection first. The assignment below would release it
        // only after open() had returned, so it would stay open through the whole connect wait.
        socket.reset();
        socket = cmdport::open(candidate, t.pinConnectMs);
        if (*a.cancel)
            break;
        // The candidate is passed on its own since a.ip was fixed before the search began. A
        // refused code or unusable information just moves on to the next address.
        if (socket && proveCode(socket.get(), candidate, a, t.pinCheckMs, t.pinInfoMs)) {
            succeeded = true;
            break;
        }
    }
    // The error is sent once, after the last candidate has failed, and also when there was no
    // candidate at all.
    if (!succeeded && !*a.cancel)
        emit signalGetServerInforError();
    socket.reset();
    releaseBusy();
    emit connectFinishSignal();
}
