#include "api/apicontroller.h"

#include "api/apicommands.h"
#include "api/connectdevicehelper.h"
#include "api/devicesmanager.h"
#include "connect/desktop_heartbeat.h"
#include "connect/messenger.h"
#include "connect/mirrorstatemanager.h"
#include "core/hardinfomanager.h"
#include "core/hasipaddress.h"
#include "core/logger.h"
#include "engine/castingsettings.h"
#include "engine/desktop_rtsp.h"
#include "engine/monitordriver.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "preview/desktop_preview_v2.h"
#include "preview/pointercontrl.h"

#include <QCoreApplication>
#include <QIcon>
#include <QJsonArray>
#include <QTimer>

namespace {

const QString kResult = QStringLiteral("result");

// The reply kinds; the last three start with "result" 1.
const char *const kReplyNames[] = {
    "replyShareScreenState",          "replyGetDeviceList",
    "replyConnectDevice",             "replyCheckPassword",
    "replyResumeShareScreen",         "replyPauseShareScreen",
    "replySetShareScreenTouchable",   "replyStartShareScreen",
    "replyShareScreenVolume",         "replyStartControlServer",
    "replyControlServerState",        "replyControlServerRequestCast",
    "replySetClientName",             "replyGetClientName",
    "replyControlServerCancelFullScreen",
    "replyDisconnectDevice",          "replyStopShareScreen",
    "replyStopControlServer",
};
constexpr int kReplyCount = int(sizeof(kReplyNames) / sizeof(kReplyNames[0]));
constexpr int kRepliesStartingWithResult = 3;

constexpr int kReceiverStopPollMs = 50;
constexpr int kMaxReconnects = 3;
constexpr int kClientNameLength = 13;

} // namespace

ApiController *ApiController::instance()
{
    static ApiController *const controller = new ApiController();
    return controller;
}

ApiController::ApiController()
    : QObject(nullptr),
      m_restartTimer(new QTimer(this)),
      m_stopWaitTimer(new QTimer(this)),
      m_devices(DevicesManager::instance()),
      m_connectHelper(new ConnectDeviceHelper(this))
{
    for (int i = 0; i < kReplyCount; ++i) {
        const QString name = QString::fromLatin1(kReplyNames[i]);
        QJsonObject reply{{name, QStringLiteral("N")}};
        if (i >= kReplyCount - kRepliesStartingWithResult)
            reply.insert(kResult, 1);
        m_replies.insert(name, reply);
    }
    gTouchAble = true;

    connect(this, &ApiController::signalStartDEDerivo, this, &ApiController::startDEDerivo);
    connect(this, &ApiController::signalStopDEDerivo, this, &ApiController::stopDEDerivo);
    connect(m_connectHelper, qOverload<int, QString>(&ConnectDeviceHelper::connectResultSignal), this,
            qOverload<int, QString>(&ApiController::dealConnectResult));
    connect(m_connectHelper, qOverload<int, QString, QString>(&ConnectDeviceHelper::connectResultSignal), this,
            qOverload<int, QString, QString>(&ApiController::dealConnectResult));
    connect(m_connectHelper, &ConnectDeviceHelper::checkPsResultSignal, this,
            &ApiController::dealCheckPasswordResult);
    // Queued even from this thread: a state is never handled inside the
    // command that raised it.
    connect(this, &ApiController::signalNotifyStatus, this, &ApiController::updateControlState,
            Qt::QueuedConnection);

    m_restartTimer->setSingleShot(true);
    m_restartTimer->setInterval(kRestartDelayMs);
    connect(m_restartTimer, &QTimer::timeout, this, [this] { startMirror(m_castTarget); });
    m_stopWaitTimer->setInterval(kReceiverStopPollMs);
    connect(m_stopWaitTimer, &QTimer::timeout, this, &ApiController::checkReceiverStop);

    if (readClientName().isEmpty())
        saveClientName(HardInfoManager().hostName().left(kClientNameLength));
    saveVirtualAudioEnable(1);
}

void ApiController::post(int command, const QVariantMap &parameters, quint64 asker)
{
    QMetaObject::invokeMethod(
        this, [this, command, parameters, asker] { runCommand(command, parameters, asker); }, Qt::QueuedConnection);
}

void ApiController::runCommand(int command, const QVariantMap &p, quint64 asker)
{
    using Handler = void (ApiController::*)(const QVariantMap &, quint64);
    static const Handler handlers[ApiCommandCount] = {
        &ApiController::dealStartShareScreen,
        &ApiController::dealStopShareScreen,
        &ApiController::dealStartDEDerivo,
        &ApiController::dealStopDEDerivo,
        &ApiController::dealStopRunning,
        &ApiController::dealGetShareScreenState,
        &ApiController::dealSetShareScreenTouchable,
        &ApiController::dealSetDEDerivoTitle,
        &ApiController::dealSetDEDerivoIcon,
        &ApiController::dealGetDeviceList,
        &ApiController::dealConnectDevice,
        &ApiController::dealDisconnectDevice,
        &ApiController::dealCheckPasswod,
        &ApiController::dealStartControlServer,
        &ApiController::dealStopControlServer,
        &ApiController::dealControlServerRequestCast,
        &ApiController::dealSetShareScreenVolume,
        &ApiController::dealScreenSharePause,
        &ApiController::dealScreenShareResume,
        &ApiController::dealSetClientName,
        &ApiController::dealGetClientName,
        &ApiController::dealControlServerCancelFullScreen,
    };
    if (command >= 0 && command < ApiCommandCount)
        (this->*handlers[command])(p, asker);
}

// ---- Replies ----

void ApiController::sendReply(const QString &name, quint64 target)
{
    emit sendMsg(apiReplyLine(m_replies.value(name)), target);
}

void ApiController::sendResult(const QString &name, int result, quint64 target)
{
    m_replies[name].insert(kResult, result);
    sendReply(name, target);
}

quint64 ApiController::take(quint64 &asker)
{
    const quint64 taken = asker;
    asker = 0;
    return taken;
}

// ---- Commands ----

void ApiController::dealStartShareScreen(const QVariantMap &p, quint64 asker)
{
    if (!hasParameter(p, QStringLiteral("IP"))) {
        sendResult(QStringLiteral("replyStartShareScreen"), 0, asker);
        return;
    }
    m_castTarget = p.value(QStringLiteral("IP")).toString();
    m_reconnectCount = 0;
    m_outcomeReported = false;
    m_castAsker = asker;
    if (hasParameter(p, QStringLiteral("touchAble")))
        gTouchAble = p.value(QStringLiteral("touchAble")).toBool();
    const bool extend = hasParameter(p, QStringLiteral("extendScreen")) && p.value(QStringLiteral("extendScreen")).toBool();
    if (extend && !isExtendScreenSupported()) {
        sendResult(QStringLiteral("replyStartShareScreen"), 4, take(m_castAsker));
        return;
    }
    saveExtendScreenEnable(extend ? 1 : 0);
    if (m_session) {
        stopMirror();
        m_restartTimer->start();
    } else {
        m_restartTimer->stop();
        startMirror(m_castTarget);
    }
}

void ApiController::dealStopShareScreen(const QVariantMap &, quint64 asker)
{
    m_restartTimer->stop();
    stopMirror();
    sendReply(QStringLiteral("replyStopShareScreen"), asker);
}

void ApiController::dealStartDEDerivo(const QVariantMap &p, quint64)
{
    if (!hasParameter(p, QStringLiteral("IP")))
        return;
    const QString ip = p.value(QStringLiteral("IP")).toString();
    LOG_DEBUG() << "start DEDerivo " << ip;
    if (hasIPAddress(ip)) {
        emit signalStartDEDerivo(ip);
        LOG_DEBUG() << "ApiController::dealStartDEDerivo" << " over";
    } else {
        LOG_DEBUG() << "start DEDerivo ip is not format !";
    }
}

void ApiController::dealStopDEDerivo(const QVariantMap &, quint64)
{
    emit signalStopDEDerivo();
    LOG_DEBUG() << "ApiController::dealStopDEDerivo" << " over";
}

void ApiController::dealStopRunning(const QVariantMap &, quint64)
{
    m_restartTimer->stop();
    stopMirror();
    QCoreApplication::exit(0);
}

void ApiController::dealGetShareScreenState(const QVariantMap &, quint64 asker)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyShareScreenState")];
    reply.insert(QStringLiteral("sharing"), m_session != nullptr);
    reply.insert(QStringLiteral("touchAble"), bool(gTouchAble));
    reply.insert(QStringLiteral("supportExtendScreen"), isExtendScreenSupported());
    reply.insert(QStringLiteral("installExtendScreenDrive"), isExtendScreenDriverInstalled());
    reply.insert(QStringLiteral("volume"), readVolume());
    sendReply(QStringLiteral("replyShareScreenState"), asker);
}

void ApiController::dealSetShareScreenTouchable(const QVariantMap &p, quint64 asker)
{
    int result = 0;
    if (hasParameter(p, QStringLiteral("touchAble"))) {
        gTouchAble = p.value(QStringLiteral("touchAble")).toBool();
        result = 1;
    }
    sendResult(QStringLiteral("replySetShareScreenTouchable"), result, asker);
}

void ApiController::dealSetDEDerivoTitle(const QVariantMap &p, quint64)
{
    if (!hasParameter(p, QStringLiteral("title")))
        return;
    const QString title = p.value(QStringLiteral("title")).toString();
    LOG_DEBUG() << "ApiController::dealSetDEDerivoTitle" << title;
    if (m_preview)
        m_preview->setWindowTitle(title);
    gDEDerivoTitle = title;
}

void ApiController::dealSetDEDerivoIcon(const QVariantMap &p, quint64)
{
    if (!hasParameter(p, QStringLiteral("icon")))
        return;
    const QString icon = p.value(QStringLiteral("icon")).toString();
    LOG_DEBUG() << "ApiController::dealSetDEDerivoIcon" << icon;
    if (m_preview)
        m_preview->setWindowIcon(QIcon(icon));
    gDEDerivoIcon = icon;
}

void ApiController::dealGetDeviceList(const QVariantMap &, quint64 asker)
{
    int length = 0;
    QJsonArray data;
    m_devices->toJson(length, data);
    QJsonObject &reply = m_replies[QStringLiteral("replyGetDeviceList")];
    reply.insert(QStringLiteral("length"), length);
    reply.insert(QStringLiteral("data"), data);
    sendReply(QStringLiteral("replyGetDeviceList"), asker);
}

void ApiController::dealConnectDevice(const QVariantMap &p, quint64 asker)
{
    QString code;
    if (hasParameter(p, QStringLiteral("IP")))
        code = p.value(QStringLiteral("IP")).toString();
    else if (hasParameter(p, QStringLiteral("pincode")))
        code = p.value(QStringLiteral("pincode")).toString();
    else {
        m_connectAsker = asker;
        dealConnectResult(0, QString());
        return;
    }
    LOG_DEBUG() << "ApiController::dealConnectDevice";
    // A text that is no code answers at once, through the result slot.
    const quint64 waiting = m_connectAsker;
    m_connectAsker = asker;
    if (!m_connectHelper->connectDevice(code))
        m_connectAsker = waiting; // busy: no answer for this one
}

void ApiController::dealDisconnectDevice(const QVariantMap &, quint64 asker)
{
    m_restartTimer->stop();
    stopMirror();
    stopControlChannel();
    sendReply(QStringLiteral("replyDisconnectDevice"), asker);
}

void ApiController::dealCheckPasswod(const QVariantMap &p, quint64 asker)
{
    const QString ip = p.value(QStringLiteral("IP")).toString();
    const QString password = p.value(QStringLiteral("password")).toString();
    LOG_DEBUG() << "ApiController::dealCheckPasswod" << "ip" << ip;
    if (!hasParameter(p, QStringLiteral("IP")) || !hasParameter(p, QStringLiteral("password")) || ip.isEmpty()
        || password.isEmpty() || !hasIPAddress(ip)) {
        sendResult(QStringLiteral("replyCheckPassword"), 0, asker);
        return;
    }
    const quint64 waiting = m_passwordAsker;
    m_passwordAsker = asker;
    if (!m_connectHelper->checkPassword(ip, password))
        m_passwordAsker = waiting;
}

void ApiController::dealStartControlServer(const QVariantMap &p, quint64 asker)
{
    const QString ip = p.value(QStringLiteral("IP")).toString();
    LOG_DEBUG() << "ApiController::dealStartControlServer" << "ip" << ip;
    m_controlAsker = asker;
    if (hasParameter(p, QStringLiteral("IP")) && !ip.isEmpty() && hasIPAddress(ip)) {
        m_controlIp = ip;
        emit signalNotifyStatus(0);
    } else {
        emit signalNotifyStatus(6);
    }
}

void ApiController::dealStopControlServer(const QVariantMap &, quint64 asker)
{
    m_controlAsker = asker;
    emit signalNotifyStatus(1);
}

void ApiController::dealControlServerRequestCast(const QVariantMap &p, quint64 asker)
{
    const int type = hasParameter(p, QStringLiteral("type")) ? p.value(QStringLiteral("type")).toInt() : 7;
    m_requestCastType = type == 8 ? 8 : 7;
    m_requestCastAsker = asker;
    emit signalNotifyStatus(7);
}

void ApiController::dealSetShareScreenVolume(const QVariantMap &p, quint64 asker)
{
    const int volume = hasParameter(p, QStringLiteral("volume")) ? p.value(QStringLiteral("volume")).toInt() : -1;
    LOG_DEBUG() << "ApiController::dealSetShareScreenVolume" << " value " << volume;
    int result = 0;
    if (volume >= 0 && volume <= 100) {
        saveVolume(volume);
        result = 1;
    }
    sendResult(QStringLiteral("replyShareScreenVolume"), result, asker);
}

void ApiController::dealScreenSharePause(const QVariantMap &, quint64 asker)
{
    if (m_session)
        m_session->pauseMirror();
    sendResult(QStringLiteral("replyPauseShareScreen"), m_session ? 1 : -1, asker);
}

void ApiController::dealScreenShareResume(const QVariantMap &, quint64 asker)
{
    if (m_session)
        m_session->resumeMirror();
    sendResult(QStringLiteral("replyResumeShareScreen"), m_session ? 1 : -1, asker);
}

void ApiController::dealSetClientName(const QVariantMap &p, quint64 asker)
{
    const QString name = p.value(QStringLiteral("name")).toString();
    int result = 0;
    if (hasParameter(p, QStringLiteral("name")) && !name.isEmpty()) {
        saveClientName(name);
        result = 1;
    }
    sendResult(QStringLiteral("replySetClientName"), result, asker);
}

void ApiController::dealGetClientName(const QVariantMap &, quint64 asker)
{
    m_replies[QStringLiteral("replyGetClientName")].insert(QStringLiteral("name"), readClientName());
    sendReply(QStringLiteral("replyGetClientName"), asker);
}

void ApiController::dealControlServerCancelFullScreen(const QVariantMap &, quint64 asker)
{
    m_cancelFullScreenAsker = asker;
    emit signalNotifyStatus(8);
}

// ---- Results of the connect helper ----

void ApiController::dealConnectResult(int result, QString name)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyConnectDevice")];
    reply.insert(kResult, result);
    reply.insert(QStringLiteral("name"), name);
    reply.remove(QStringLiteral("IP"));
    sendReply(QStringLiteral("replyConnectDevice"), take(m_connectAsker));
}

void ApiController::dealConnectResult(int result, QString ip, QString name)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyConnectDevice")];
    reply.insert(kResult, result);
    reply.insert(QStringLiteral("IP"), ip);
    reply.insert(QStringLiteral("name"), name);
    sendReply(QStringLiteral("replyConnectDevice"), take(m_connectAsker));
}

void ApiController::dealCheckPasswordResult(int result)
{
    sendResult(QStringLiteral("replyCheckPassword"), result, take(m_passwordAsker));
}

// ---- Casting ----

void ApiController::dealShareScreenResult(int result)
{
    sendResult(QStringLiteral("replyStartShareScreen"), result, take(m_castAsker));
}

void ApiController::startMirror(const QString &ip)
{
    m_stopWaitTimer->stop();
    delete m_mirrorState;
    m_mirrorState = nullptr;
    stopMirror();
    stopHeartbeat();
    m_mirrorState = new MirrorStateManager(ip);
    m_session = new desktop_rtsp(ip.toLatin1().constData(), plat::desktopWindow(), false);
    m_session->setRemoteInputFactory(&pointercontrl::create);
    m_session->setReconnecting(false);
    const quint64 serial = ++m_sessionSerial;
    connect(m_session, &desktop_rtsp::notifyStatus, this, [this, serial](int status) {
        // Reports still queued from a session that was replaced mean nothing.
        if (m_session && serial == m_sessionSerial)
            mirroringStatus(status);
    });
    m_session->startRTSP();
    m_heartbeat = new desktop_heartbeat(ip);
    connect(m_heartbeat, &desktop_heartbeat::signalCmdFromAirplay, this, &ApiController::updateLayoutStatus);
    m_heartbeat->start();
    m_heartbeat->setStatus(true);
}

void ApiController::stopMirror()
{
    LOG_DEBUG() << "ApiController::stopMirror";
    if (m_session) {
        desktop_rtsp *session = m_session;
        m_session = nullptr;
        disconnect(session, nullptr, this, nullptr);
        session->stopRTSP();
        delete session;
    }
    if (m_heartbeat)
        m_heartbeat->setStatus(false);
}

void ApiController::stopHeartbeat()
{
    if (!m_heartbeat)
        return;
    disconnect(m_heartbeat, nullptr, this, nullptr);
    m_heartbeat->stop();
    delete m_heartbeat;
    m_heartbeat = nullptr;
}

void ApiController::mirroringStatus(int status)
{
    LOG_DEBUG() << "ApiController::mirroringStatus" << " status:" << status;
    if (status == desktop_rtsp::StatusFirstFrame) {
        m_reconnectCount = 0;
        LOG_ERROR() << "the mirror success";
        if (!m_outcomeReported) {
            m_outcomeReported = true;
            dealShareScreenResult(1);
        }
        return;
    }
    stopMirror();
    if (status == desktop_rtsp::StatusConnectionLost) {
        LOG_DEBUG() << "STATUS_ERROR_STREAM_H264";
        // The receiver's "STOP_MIRROR" may still be on its way: the flag is
        // read every 50 ms for up to a second, by a timer rather than a
        // nested event loop, so nothing else runs inside this decision.
        m_stopWaitStart = plat::tickCountMs();
        m_stopWaitTimer->start();
        checkReceiverStop();
        return;
    }
    if (m_reconnectCount == 1 || m_reconnectCount == 2) {
        LOG_ERROR() << "reconnect +++++++++++";
        ++m_reconnectCount;
        startMirror(m_castTarget);
        return;
    }
    LOG_ERROR() << "startMirror error!";
    if (m_outcomeReported) {
        dealShareScreenResult(2);
    } else {
        m_outcomeReported = true;
        dealShareScreenResult(0);
    }
}

void ApiController::checkReceiverStop()
{
    // A new cast started meanwhile: nothing left to decide.
    if (m_session) {
        m_stopWaitTimer->stop();
        return;
    }
    if (m_mirrorState && !m_mirrorState->mirroring) {
        m_stopWaitTimer->stop();
        LOG_ERROR() << m_castTarget << " is disconnected by user cutoff";
        dealShareScreenResult(3);
        return;
    }
    if (plat::tickCountMs() - m_stopWaitStart < quint32(kReceiverStopWaitMs))
        return;
    m_stopWaitTimer->stop();
    LOG_ERROR() << "isReconnect is true,reset connect count";
    if (m_reconnectCount >= kMaxReconnects)
        dealShareScreenResult(2);
    else
        startMirror(m_castTarget);
    ++m_reconnectCount;
}

void ApiController::updateLayoutStatus(int state)
{
    LOG_DEBUG() << "ApiController::updateLayoutStatus" << " state:" << state;
    if (state == 34) {
        // Only a receiver the API has cast to can ask for the cast again.
        if (!m_castTarget.isEmpty())
            startMirror(m_castTarget);
    } else if (state == 35) {
        stopMirror();
        dealShareScreenResult(3);
    }
}

// ---- Preview ----

void ApiController::startDEDerivo(QString ip)
{
    LOG_DEBUG() << "ApiController::startDEDerivo" << ip;
    if (m_preview && m_preview->isPreviewing())
        m_preview->stopPreview();
    if (!m_preview) {
        LOG_DEBUG() << "ApiController::startDEDerivo" << " new preview v2";
        m_preview = new desktop_preview_v2(nullptr);
    }
    m_preview->startPreview(ip, QString(), false);
}

void ApiController::stopDEDerivo()
{
    if (m_preview) {
        if (m_preview->isPreviewing())
            m_preview->stopPreview();
        LOG_DEBUG() << "ApiController::stopDEDerivo" << " over";
    } else {
        LOG_DEBUG() << "ApiController::stopDEDerivo" << "the preview is not ini";
    }
}

// ---- Control channel ----

void ApiController::startControlChannel(const QString &ip)
{
    if (m_messenger) {
        m_messenger->dealDisconnect();
        delete m_messenger;
        m_messenger = nullptr;
    }
    resetServerInfo();
    m_serverIp = ip;
    m_messenger = new Messenger(ip, this);
    connect(m_messenger, qOverload<short, QString>(&Messenger::signalCmd), this,
            qOverload<short, QString>(&ApiController::dealCMD), Qt::QueuedConnection);
    connect(m_messenger, qOverload<short, short>(&Messenger::signalCmd), this,
            qOverload<short, short>(&ApiController::dealCMD), Qt::QueuedConnection);
    connect(m_messenger, qOverload<short>(&Messenger::signalCmd), this, qOverload<short>(&ApiController::dealCMD),
            Qt::QueuedConnection);
}

void ApiController::stopControlChannel()
{
    if (m_messenger) {
        Messenger *messenger = m_messenger;
        m_messenger = nullptr;
        disconnect(messenger, nullptr, this, nullptr);
        messenger->sendDisconnect();
        messenger->dealDisconnect();
        messenger->deleteLater();
    }
    resetServerInfo();
}

void ApiController::resetServerInfo()
{
    m_serverName.clear();
    m_serverIp.clear();
    m_castMode = m_mirrorMode = m_maxCastScreen = m_fullScreenMode = -1;
    m_rotation = 0;
}

void ApiController::dealCMD(short code)
{
    LOG_DEBUG() << "dealCMD:" << code;
    switch (code) {
    case 0: emit signalNotifyStatus(3); break;
    case 1: emit signalNotifyStatus(5); break;
    case 10: emit signalNotifyStatus(4); break;
    case 13: emit signalNotifyStatus(2); break;
    case 14: emit signalNotifyStatus(9); break;
    default: break;
    }
}

void ApiController::dealCMD(short code, short value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case 2: m_castMode = value; break;
    case 3: m_mirrorMode = value; break;
    case 4: {
        const bool reported = m_maxCastScreen != -1;
        m_maxCastScreen = value;
        if (reported)
            emit signalNotifyStatus(14);
        break;
    }
    case 5: {
        const bool reported = m_fullScreenMode != -1;
        m_fullScreenMode = value;
        if (reported)
            emit signalNotifyStatus(15);
        break;
    }
    case 6:
        if (value == 0)
            emit signalNotifyStatus(11);
        else if (value == 1)
            emit signalNotifyStatus(10);
        else if (value == 2)
            emit signalNotifyStatus(12);
        break;
    case 11:
        if (value != m_rotation) {
            m_rotation = value;
            if (m_preview && m_preview->isPreviewing())
                m_preview->resetServerRotation(value);
        }
        break;
    default: break;
    }
}

void ApiController::dealCMD(short code, QString value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    if (code != 9 || value == m_serverName)
        return;
    const bool named = !m_serverName.isEmpty();
    m_serverName = value;
    if (named)
        emit signalNotifyStatus(13);
}

void ApiController::sendControlServerState(int state)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyControlServerState")];
    reply.insert(QStringLiteral("state"), state);
    reply.insert(QStringLiteral("serverName"), m_serverName);
    reply.insert(QStringLiteral("maxCastScreen"), m_maxCastScreen);
    reply.insert(QStringLiteral("fullScreenMode"), m_fullScreenMode);
    sendReply(QStringLiteral("replyControlServerState"), 0);
}

void ApiController::updateControlState(int state)
{
    LOG_DEBUG() << "ApiController::updateControlState" << "state:" << state;
    const QString startReply = QStringLiteral("replyStartControlServer");
    const QString castReply = QStringLiteral("replyControlServerRequestCast");
    const QString fullReply = QStringLiteral("replyControlServerCancelFullScreen");
    switch (state) {
    case 0: startControlChannel(m_controlIp); break;
    case 1:
        stopControlChannel();
        sendReply(QStringLiteral("replyStopControlServer"), take(m_controlAsker));
        break;
    case 2: sendResult(startReply, 0, take(m_controlAsker)); break;
    case 3:
        sendResult(startReply, 1, take(m_controlAsker));
        QTimer::singleShot(200, this, [this] { sendControlServerState(0); });
        break;
    case 4: sendResult(startReply, 2, 0); break;
    case 5: sendResult(startReply, 3, 0); break;
    case 6: sendResult(startReply, 4, take(m_controlAsker)); break;
    case 7:
        LOG_DEBUG() << "STATU_CONTROL_REQUEST_CAST type " << m_requestCastType;
        if (!m_messenger)
            sendResult(castReply, -1, take(m_requestCastAsker));
        else if (m_requestCastType == 8)
            m_messenger->sendRequestFullScreenMsg();
        else
            m_messenger->sendRequestCast();
        break;
    case 8:
        if (m_messenger)
            m_messenger->sendCancelFullScreenMsg();
        else
            sendResult(fullReply, -1, take(m_cancelFullScreenAsker));
        break;
    case 9: sendResult(fullReply, 1, take(m_cancelFullScreenAsker)); break;
    case 10: sendResult(castReply, 1, take(m_requestCastAsker)); break;
    case 11: sendResult(castReply, 0, take(m_requestCastAsker)); break;
    case 12: sendResult(castReply, 2, take(m_requestCastAsker)); break;
    case 13: sendControlServerState(1); break;
    case 14: sendControlServerState(2); break;
    case 15: sendControlServerState(3); break;
    default: break;
    }
}

void ApiController::stopAll()
{
    m_restartTimer->stop();
    m_stopWaitTimer->stop();
    stopMirror();
    delete m_mirrorState;
    m_mirrorState = nullptr;
    stopHeartbeat();
    if (m_messenger) {
        disconnect(m_messenger, nullptr, this, nullptr);
        m_messenger->dealDisconnect();
        delete m_messenger;
        m_messenger = nullptr;
    }
    resetServerInfo();
    if (m_preview) {
        if (m_preview->isPreviewing())
            m_preview->stopPreview();
        delete m_preview;
        m_preview = nullptr;
    }
}

// ---- Checks ----

bool ApiController::isExtendScreenSupported()
{
    // Linux has no system version gate; the extended screen needs an output
    // the X server can switch on as the virtual monitor.
    return isMonitorDriverReady() == 1;
}

bool ApiController::isExtendScreenDriverInstalled()
{
    return isMonitorDriverReady() == 1;
}
