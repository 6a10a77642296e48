/*
 * Runs the local API's commands against the cast, the preview window and the control channel, and
 * sends the replies. post() queues a command into this object's thread, runCommand() picks its
 * handler, and the answer goes out at once or when a helper, the cast or the messenger reports
 * back. For late answers the asker's number waits in a member until take() collects it. Control
 * channel commands and events share one path: raiseControlState() queues them,
 * updateControlState() handles them in order. Reply objects live in m_replies and are updated in
 * place, so a member stays until overwritten or removed.
 */
#include "api/apicontroller.h"

#include "api/apicommands.h"
#include "api/apilog.h"
#include "api/connectdevicehelper.h"
#include "api/devicesmanager.h"
#include "connect/messenger.h"
#include "connect/windowstatus.h"
#include "core/hardinfomanager.h"
#include "core/hasipaddress.h"
#include "core/logger.h"
#include "engine/castingsettings.h"
#include "engine/desktop_rtsp.h"
#include "engine/monitordriver.h"
#include "platform/window.h"
#include "preview/desktop_preview_v2.h"
#include "preview/pointercontrl.h"

#include <QCoreApplication>
#include <QIcon>
#include <QJsonArray>
#include <QTimer>

#include <cmath>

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
// The count follows the table, but a new name must go before the last three entries: the
// constructor picks those by position, indexes 15 to 17 of 18.
constexpr int kReplyCount = int(sizeof(kReplyNames) / sizeof(kReplyNames[0]));
constexpr int kRepliesStartingWithResult = 3;

constexpr int kMaxReconnects = 3;
constexpr int kClientNameLength = 13;
constexpr int kServerStateDelayMs = 200;

// The request types of "controlServerRequestCast".
constexpr int kRequestCast = 7;
constexpr int kRequestFullScreen = 8;

// "volume" as a number from 0 to 100: a JSON number, or a text that holds
// a whole number; -1 for anything else (absent, a flag, a list, out of
// range), which is refused.
int volumeParameter(const QVariantMap &p)
{
    const QString key = QStringLiteral("volume");
    if (!hasParameter(p, key))
        return -1;
    const QVariant value = p.value(key);
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        return std::isfinite(number) && number >= 0 && number <= 100 ? value.toInt() : -1;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        // Compared at 64 bits, before narrowing: with a 32-bit int, 4294967346 would otherwise
        // shrink to 50 and pass.
        const qlonglong number = value.toLongLong();
        return number >= 0 && number <= 100 ? int(number) : -1;
    }
    case QMetaType::QString: {
        bool ok = false;
        // Spaces around the digits are accepted, so " 40 " gives 40, while "40.5" and "" fail in
        // toInt() and are refused.
        const int number = value.toString().trimmed().toInt(&ok);
        return ok && number >= 0 && number <= 100 ? number : -1;
    }
    default:
        return -1;
    }
}

} // namespace

ApiController *ApiController::instance()
{
    // Created at the first call and not deleted here. The object belongs to the thread that makes
    // that call, and queued commands run there, so that thread needs a running event loop.
    static ApiController *const controller = new ApiController();
    return controller;
}

ApiController::ApiController()
    : QObject(nullptr),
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

    // With the default connection type, a signal emitted on this object's thread calls the slot
    // directly, so a preview starts inside the command that asked for it, while m_commandPeer is
    // still set.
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

    m_cast.setRemoteInputFactory(&pointercontrl::create);
    connect(&m_cast, &CastController::sessionStatus, this, &ApiController::mirroringStatus);
    connect(&m_cast, &CastController::castEndedByReceiver, this, &ApiController::receiverEndedCast);
    connect(&m_cast, &CastController::castLost, this, &ApiController::castLost);
    // The target is read when the restart falls due, not when it was scheduled, so the latest
    // start command decides where the cast goes.
    connect(&m_cast, &CastController::restartDue, this, [this] { startMirror(m_castTarget); });
    connect(&m_cast, &CastController::receiverCommand, this, &ApiController::updateLayoutStatus);

    // With no name stored, the host name, cut to at most 13 characters, becomes the client name. A
    // stored name is left alone.
    if (readClientName().isEmpty())
        saveClientName(HardInfoManager().hostName().left(kClientNameLength));
    saveVirtualAudioEnable(1);
}

ApiController::~ApiController() = default;

void ApiController::post(int command, const QVariantMap &parameters, quint64 asker, const QString &peer)
{
    // The lambda copies its arguments, so the caller's references may end before it runs. Queued
    // delivery lets other threads call this and keeps commands posted one after another by a
    // thread in that order.
    QMetaObject::invokeMethod(
        this, [this, command, parameters, asker, peer] { runCommand(command, parameters, asker, peer); },
        Qt::QueuedConnection);
}

void ApiController::runCommand(int command, const QVariantMap &p, quint64 asker, const QString &peer)
{
    using Handler = void (ApiController::*)(const QVariantMap &, quint64);
    // Positions are ApiCommand values, so the order must match the enum. An enum value added
    // without a handler here leaves a null member pointer at the end of the table, and calling
    // that is undefined.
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
    if (command < 0 || command >= ApiCommandCount)
        return;
    // What a command makes the controller log counts against the
    // connection that sent it.
    m_commandPeer = peer;
    (this->*handlers[command])(p, asker);
    // Work that runs later from the event loop, such as updateControlState(), therefore logs
    // without a peer.
    m_commandPeer.clear();
}

// ---- Replies ----

void ApiController::sendReply(const QString &name, quint64 target)
{
    emit sendMsg(apiReplyLine(m_replies.value(name)), target);
}

void ApiController::sendResult(const QString &name, int result, quint64 target)
{
    // The result stays in the stored reply, so a reply whose result varies must have it set again
    // before each sending.
    m_replies[name].insert(kResult, result);
    sendReply(name, target);
}

quint64 ApiController::take(quint64 &asker)
{
    // Reads and clears in one step: the first answer goes to the asker, and a later one finds 0.
    // The 1 for a started cast reaches its asker this way, while a 2 or 3 after it goes out with
    // target 0.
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
    // A flag that is no flag ("no", "off", 2) starts nothing and changes
    // nothing: the caller meant something, and it is not clear what.
    const QString touchKey = QStringLiteral("touchAble");
    const QString extendKey = QStringLiteral("extendScreen");
    // The defaults differ: without "touchAble" the present permission stays, without
    // "extendScreen" the extended screen is off. Both are read into locals so that a bad second
    // flag cannot leave the first one applied.
    bool touch = gTouchAble;
    bool extend = false;
    if ((hasParameter(p, touchKey) && !flagParameter(p, touchKey, &touch))
        || (hasParameter(p, extendKey) && !flagParameter(p, extendKey, &extend))) {
        sendResult(QStringLiteral("replyStartShareScreen"), 0, asker);
        return;
    }
    // The flags are known to be valid from here on. The target is kept because restarts and
    // reconnects read it, clearing m_outcomeReported allows this request its own 1 or 0, and the
    // asker waits in m_castAsker until a result is known.
    m_castTarget = p.value(QStringLiteral("IP")).toString();
    m_reconnectCount = 0;
    m_outcomeReported = false;
    m_castAsker = asker;
    gTouchAble = touch;
    if (extend && !isExtendScreenSupported()) {
        sendResult(QStringLiteral("replyStartShareScreen"), 4, take(m_castAsker));
        return;
    }
    saveExtendScreenEnable(extend ? 1 : 0);
    // A running cast is stopped first and the new one starts from restartDue after the delay;
    // otherwise it starts now. Neither branch replies: the result comes from mirroringStatus() or
    // a later cast signal.
    if (m_cast.isCasting()) {
        stopMirror();
        m_cast.restartAfter(kRestartDelayMs);
    } else {
        startMirror(m_castTarget);
    }
}

void ApiController::dealStopShareScreen(const QVariantMap &, quint64 asker)
{
    stopMirror();
    sendReply(QStringLiteral("replyStopShareScreen"), asker);
}

void ApiController::dealStartDEDerivo(const QVariantMap &p, quint64)
{
    if (!hasParameter(p, QStringLiteral("IP")))
        return;
    const QString ip = p.value(QStringLiteral("IP")).toString();
    API_LOG(Log::DebugLevel, "start preview", m_commandPeer) << "start DEDerivo " << ip;
    if (hasIPAddress(ip)) {
        emit signalStartDEDerivo(ip);
        API_LOG(Log::DebugLevel, "start preview over", m_commandPeer) << "ApiController::dealStartDEDerivo" << " over";
    } else {
        API_LOG(Log::DebugLevel, "start preview bad address", m_commandPeer) << "start DEDerivo ip is not format !";
    }
}

void ApiController::dealStopDEDerivo(const QVariantMap &, quint64)
{
    emit signalStopDEDerivo();
    API_LOG(Log::DebugLevel, "stop preview", m_commandPeer) << "ApiController::dealStopDEDerivo" << " over";
}

void ApiController::dealStopRunning(const QVariantMap &, quint64)
{
    stopMirror();
    QCoreApplication::exit(0);
}

void ApiController::dealGetShareScreenState(const QVariantMap &, quint64 asker)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyShareScreenState")];
    reply.insert(QStringLiteral("sharing"), m_cast.isCasting());
    reply.insert(QStringLiteral("touchAble"), bool(gTouchAble));
    reply.insert(QStringLiteral("supportExtendScreen"), isExtendScreenSupported());
    reply.insert(QStringLiteral("installExtendScreenDrive"), isExtendScreenDriverInstalled());
    reply.insert(QStringLiteral("volume"), readVolume());
    sendReply(QStringLiteral("replyShareScreenState"), asker);
}

void ApiController::dealSetShareScreenTouchable(const QVariantMap &p, quint64 asker)
{
    // Absent or not a flag: result 0, the permission stays as it was.
    bool touch = false;
    int result = 0;
    if (flagParameter(p, QStringLiteral("touchAble"), &touch)) {
        gTouchAble = touch;
        result = 1;
    }
    sendResult(QStringLiteral("replySetShareScreenTouchable"), result, asker);
}

void ApiController::dealSetDEDerivoTitle(const QVariantMap &p, quint64)
{
    if (!hasParameter(p, QStringLiteral("title")))
        return;
    const QString title = p.value(QStringLiteral("title")).toString();
    API_LOG(Log::DebugLevel, "preview title", m_commandPeer) << "ApiController::dealSetDEDerivoTitle" << title;
    if (m_preview)
        m_preview->setWindowTitle(title);
    // The title is kept here as well as on the window, so it is not lost when no preview exists
    // yet.
    gDEDerivoTitle = title;
}

void ApiController::dealSetDEDerivoIcon(const QVariantMap &p, quint64)
{
    if (!hasParameter(p, QStringLiteral("icon")))
        return;
    const QString icon = p.value(QStringLiteral("icon")).toString();
    API_LOG(Log::DebugLevel, "preview icon", m_commandPeer) << "ApiController::dealSetDEDerivoIcon" << icon;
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
    // "IP" is tried first, so "pincode" counts only when "IP" is absent or null.
    QString code;
    if (hasParameter(p, QStringLiteral("IP")))
        code = p.value(QStringLiteral("IP")).toString();
    else if (hasParameter(p, QStringLiteral("pincode")))
        code = p.value(QStringLiteral("pincode")).toString();
    else {
        QJsonObject &reply = m_replies[QStringLiteral("replyConnectDevice")];
        reply.insert(kResult, 0);
        reply.insert(QStringLiteral("name"), QString());
        // An earlier result may have left an "IP" in the stored reply; without the removal this
        // failure would carry that address.
        reply.remove(QStringLiteral("IP"));
        sendReply(QStringLiteral("replyConnectDevice"), asker);
        return;
    }
    API_LOG(Log::DebugLevel, "connect", m_commandPeer) << "ApiController::dealConnectDevice";
    // One exchange at a time, until its result has gone to its asker: a
    // request made meanwhile gets no answer, as one the helper refuses.
    if (m_exchangePending) {
        API_LOG(Log::DebugLevel, "connect dropped", m_commandPeer)
            << "ApiController::dealConnectDevice" << "an exchange runs, dropped";
        return;
    }
    // A text that is no code answers at once, through the result slot.
    m_exchangePending = true;
    // Flag and asker are set before the call because the helper may emit its result from inside
    // connectDevice(). The slot then finds the asker and lowers the flag; set afterwards, the flag
    // would stay up and later requests would be dropped.
    m_connectAsker = asker;
    if (!m_connectHelper->connectDevice(code)) {
        // A refused request gets no result slot call to lower the flag, so it is undone here; left
        // up, it would block further exchanges.
        m_exchangePending = false;
        m_connectAsker = 0;
    }
}

void ApiController::dealDisconnectDevice(const QVariantMap &, quint64 asker)
{
    stopMirror();
    stopControlChannel();
    sendReply(QStringLiteral("replyDisconnectDevice"), asker);
}

void ApiController::dealCheckPasswod(const QVariantMap &p, quint64 asker)
{
    const QString ip = p.value(QStringLiteral("IP")).toString();
    const QString password = p.value(QStringLiteral("password")).toString();
    API_LOG(Log::DebugLevel, "check password", m_commandPeer) << "ApiController::dealCheckPasswod" << "ip" << ip;
    // Checked before m_exchangePending, so a malformed request gets its 0 even while another
    // exchange runs.
    if (!hasParameter(p, QStringLiteral("IP")) || !hasParameter(p, QStringLiteral("password")) || ip.isEmpty()
        || password.isEmpty() || !hasIPAddress(ip)) {
        sendResult(QStringLiteral("replyCheckPassword"), 0, asker);
        return;
    }
    // The flag is shared with dealConnectDevice(): a connect in progress also drops a password
    // check, and the other way round.
    if (m_exchangePending) {
        API_LOG(Log::DebugLevel, "check password dropped", m_commandPeer)
            << "ApiController::dealCheckPasswod" << "an exchange runs, dropped";
        return;
    }
    m_exchangePending = true;
    m_passwordAsker = asker;
    if (!m_connectHelper->checkPassword(ip, password)) {
        m_exchangePending = false;
        m_passwordAsker = 0;
    }
}

void ApiController::dealStartControlServer(const QVariantMap &p, quint64 asker)
{
    const QString ip = p.value(QStringLiteral("IP")).toString();
    API_LOG(Log::DebugLevel, "open control channel", m_commandPeer)
        << "ApiController::dealStartControlServer" << "ip" << ip;
    // The channel is not opened here. A good address travels as the state's text; a bad one
    // becomes its own state, answered with 4. Either way the request keeps its place behind states
    // already queued.
    if (hasParameter(p, QStringLiteral("IP")) && !ip.isEmpty() && hasIPAddress(ip))
        raiseControlState(CONTROL_OPEN, asker, 0, ip);
    else
        raiseControlState(CONTROL_BAD_ADDRESS, asker);
}

void ApiController::dealStopControlServer(const QVariantMap &, quint64 asker)
{
    raiseControlState(CONTROL_CLOSE, asker);
}

void ApiController::dealControlServerRequestCast(const QVariantMap &p, quint64 asker)
{
    const int type =
        hasParameter(p, QStringLiteral("type")) ? p.value(QStringLiteral("type")).toInt() : kRequestCast;
    // Only 8 selects the full screen request; a missing type, or another value such as 5, becomes
    // 7.
    raiseControlState(CONTROL_REQUEST_CAST, asker, type == kRequestFullScreen ? kRequestFullScreen : kRequestCast);
}

void ApiController::dealSetShareScreenVolume(const QVariantMap &p, quint64 asker)
{
    const int volume = volumeParameter(p);
    API_LOG(Log::DebugLevel, "volume", m_commandPeer)
        << "ApiController::dealSetShareScreenVolume" << " value " << volume;
    int result = 0;
    // The -1 of a refused value fails this test, gives result 0 and leaves the saved volume
    // unchanged.
    if (volume >= 0 && volume <= 100) {
        saveVolume(volume);
        result = 1;
    }
    sendResult(QStringLiteral("replyShareScreenVolume"), result, asker);
}

void ApiController::dealScreenSharePause(const QVariantMap &, quint64 asker)
{
    m_cast.pause();
    // The answer says whether a cast is there after the call: 1 if so, -1 if not. It does not tell
    // whether pausing took effect.
    sendResult(QStringLiteral("replyPauseShareScreen"), m_cast.isCasting() ? 1 : -1, asker);
}

void ApiController::dealScreenShareResume(const QVariantMap &, quint64 asker)
{
    m_cast.resume();
    sendResult(QStringLiteral("replyResumeShareScreen"), m_cast.isCasting() ? 1 : -1, asker);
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
    raiseControlState(CONTROL_CANCEL_FULLSCREEN, asker);
}

// ---- Results of the connect helper ----

void ApiController::dealConnectResult(int result, QString name)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyConnectDevice")];
    reply.insert(kResult, result);
    reply.insert(QStringLiteral("name"), name);
    // Results of this form carry no address, so one left by the other overload must go.
    reply.remove(QStringLiteral("IP"));
    sendReply(QStringLiteral("replyConnectDevice"), take(m_connectAsker));
    // Lowered after the reply is emitted, so a slot called directly by sendMsg cannot begin a new
    // exchange before this one is answered.
    m_exchangePending = false;
}

void ApiController::dealConnectResult(int result, QString ip, QString name)
{
    QJsonObject &reply = m_replies[QStringLiteral("replyConnectDevice")];
    reply.insert(kResult, result);
    reply.insert(QStringLiteral("IP"), ip);
    reply.insert(QStringLiteral("name"), name);
    sendReply(QStringLiteral("replyConnectDevice"), take(m_connectAsker));
    m_exchangePending = false;
}

void ApiController::dealCheckPasswordResult(int result)
{
    sendResult(QStringLiteral("replyCheckPassword"), result, take(m_passwordAsker));
    m_exchangePending = false;
}

// ---- Casting ----

void ApiController::dealShareScreenResult(int result)
{
    // Cast results found after the start command go through here: 1 for the first frame, 0 for a
    // start that failed, 2 for a cast lost for good, 3 for an end by the receiver. The first one
    // takes the asker; those after it go out with target 0.
    sendResult(QStringLiteral("replyStartShareScreen"), result, take(m_castAsker));
}

void ApiController::startMirror(const QString &ip)
{
    // The cast before goes with its heartbeat: each cast has its own.
    m_cast.stop();
    m_cast.stopHeartbeat();
    m_cast.start(ip, plat::desktopWindow(), false);
    m_cast.startHeartbeat(ip);
}

void ApiController::stopMirror()
{
    API_LOG(Log::DebugLevel, "stop cast", m_commandPeer) << "ApiController::stopMirror";
    m_cast.stop();
}

void ApiController::mirroringStatus(int status)
{
    LOG_DEBUG() << "ApiController::mirroringStatus" << " status:" << status;
    // A frame arrived, so the reconnect count starts afresh. Success is reported once per start
    // command: the first frame after a reconnect sends no second 1.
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
        // The receiver may have ended the cast itself: the cast controller
        // says which within a second (receiverEndedCast or castLost).
        m_cast.waitForReceiverStop();
        return;
    }
    // Retries apply only inside a reconnect that castLost() began. After a loss the count goes
    // from 0 to 1 with its restart; two failed attempts here make it 2 and then 3, with a restart
    // each; the next failure finds 3 and reports. A first attempt that fails finds 0 and reports
    // at once.
    if (m_reconnectCount == 1 || m_reconnectCount == 2) {
        LOG_ERROR() << "reconnect +++++++++++";
        ++m_reconnectCount;
        startMirror(m_castTarget);
        return;
    }
    LOG_ERROR() << "startMirror error!";
    // With an outcome already sent, this failure ends a request that was answered before, so 2;
    // otherwise the start itself failed, so 0.
    if (m_outcomeReported) {
        dealShareScreenResult(2);
    } else {
        m_outcomeReported = true;
        dealShareScreenResult(0);
    }
}

void ApiController::receiverEndedCast()
{
    LOG_ERROR() << m_castTarget << " is disconnected by user cutoff";
    // After a lost connection, mirroringStatus() stopped the cast before the wait began, so only
    // the result remains to be sent. No reconnect follows.
    dealShareScreenResult(3);
}

void ApiController::castLost()
{
    LOG_ERROR() << "isReconnect is true,reset connect count";
    // Losses without a frame in between restart at counts 0, 1 and 2; at 3 the result is 2 and
    // nothing restarts. A first frame sets the count back to 0.
    if (m_reconnectCount >= kMaxReconnects)
        dealShareScreenResult(2);
    else
        startMirror(m_castTarget);
    ++m_reconnectCount;
}

void ApiController::updateLayoutStatus(int state)
{
    LOG_DEBUG() << "ApiController::updateLayoutStatus" << " state:" << state;
    // The receiver's start reuses the last target and leaves the reconnect count and outcome flag
    // as they are, unlike a start command. Its stop ends the cast and reports 3 without waiting.
    if (state == STATUS_RECEIVER_START) {
        // Only a receiver the API has cast to can ask for the cast again.
        if (!m_castTarget.isEmpty())
            startMirror(m_castTarget);
    } else if (state == STATUS_RECEIVER_STOP) {
        stopMirror();
        dealShareScreenResult(3);
    }
}

// ---- Preview ----

void ApiController::startDEDerivo(QString ip)
{
    API_LOG(Log::DebugLevel, "preview start", m_commandPeer) << "ApiController::startDEDerivo" << ip;
    // The preview object is reused: a running preview is stopped before startPreview() gives it
    // the new address.
    if (m_preview && m_preview->isPreviewing())
        m_preview->stopPreview();
    if (!m_preview) {
        API_LOG(Log::DebugLevel, "preview new", m_commandPeer) << "ApiController::startDEDerivo" << " new preview v2";
        m_preview = std::make_unique<desktop_preview_v2>(nullptr);
    }
    m_preview->startPreview(ip, QString(), false);
}

void ApiController::stopDEDerivo()
{
    if (m_preview) {
        if (m_preview->isPreviewing())
            m_preview->stopPreview();
        API_LOG(Log::DebugLevel, "preview stop", m_commandPeer) << "ApiController::stopDEDerivo" << " over";
    } else {
        API_LOG(Log::DebugLevel, "preview stop none", m_commandPeer)
            << "ApiController::stopDEDerivo" << "the preview is not ini";
    }
}

// ---- Control channel ----

void ApiController::startControlChannel(const QString &ip)
{
    // Disconnected first, so that signals the old messenger emits while shutting down do not reach
    // this object and pass for events of the new channel.
    if (m_messenger) {
        disconnect(m_messenger.get(), nullptr, this, nullptr);
        m_messenger->dealDisconnect();
        m_messenger.reset();
    }
    // Must come before m_serverIp is set, as it clears that member. For the same reason ip must
    // not refer to m_serverIp itself; updateControlState() passes m_controlIp.
    resetServerInfo();
    m_serverIp = ip;
    m_messenger = std::make_unique<Messenger>(ip);
    // Queued, so dealCMD() runs from the event loop and not inside the messenger's own code, and
    // no answer is handled before updateControlState() has stored the asker.
    connect(m_messenger.get(), qOverload<short, QString>(&Messenger::signalCmd), this,
            qOverload<short, QString>(&ApiController::dealCMD), Qt::QueuedConnection);
    connect(m_messenger.get(), qOverload<short, short>(&Messenger::signalCmd), this,
            qOverload<short, short>(&ApiController::dealCMD), Qt::QueuedConnection);
    connect(m_messenger.get(), qOverload<short>(&Messenger::signalCmd), this, qOverload<short>(&ApiController::dealCMD),
            Qt::QueuedConnection);
}

void ApiController::stopControlChannel()
{
    if (m_messenger) {
        // Deleted from the event loop: this may run inside one of its own
        // signals' handlers.
        Messenger *messenger = m_messenger.release();
        // m_messenger is already null here, so a cast request handled before the deferred deletion
        // is answered with -1 and does not reach the old object.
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
    // -1 marks a value the server has not reported; dealCMD() uses it to tell a first report from
    // a change. m_controlIp is left alone, so CONTROL_OPEN without an address can use it again.
    m_castMode = m_mirrorMode = m_maxCastScreen = m_fullScreenMode = -1;
    m_rotation = 0;
}

void ApiController::dealCMD(short code)
{
    LOG_DEBUG() << "dealCMD:" << code;
    switch (code) {
    case CMD_CONNECTED:
        raiseControlState(CONTROL_CONNECTED);
        break;
    case CMD_DISCONNECT_CLIENT:
        raiseControlState(CONTROL_DROPPED);
        break;
    case CMD_HEARTBEAT_MISSING:
        raiseControlState(CONTROL_HEARTBEAT_MISSING);
        break;
    case CMD_CONNECT_FAILED:
        raiseControlState(CONTROL_CONNECT_FAILED);
        break;
    case CMD_FULLSCREEN_LEFT:
        raiseControlState(CONTROL_FULLSCREEN_LEFT);
        break;
    default:
        break;
    }
}

void ApiController::dealCMD(short code, short value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    switch (code) {
    case CMD_CAST_MODE:
        m_castMode = value;
        break;
    case CMD_MIRROR_MODE:
        m_mirrorMode = value;
        break;
    case CMD_MULTI_SCREEN: {
        // The first value is stored in silence; the state 0 message after connecting carries what
        // has come in by then. From -1 to 4 raises nothing, a following 6 raises
        // CONTROL_MAX_SCREENS_CHANGED. The values are not compared, so a second 4 raises it too.
        const bool reported = m_maxCastScreen != -1;
        m_maxCastScreen = value;
        if (reported)
            raiseControlState(CONTROL_MAX_SCREENS_CHANGED);
        break;
    }
    case CMD_CAST_STATE: {
        const bool reported = m_fullScreenMode != -1;
        m_fullScreenMode = value;
        if (reported)
            raiseControlState(CONTROL_FULLSCREEN_MODE_CHANGED);
        break;
    }
    case CMD_REQUEST_ANSWER:
        if (value == ANSWER_REFUSED)
            raiseControlState(CONTROL_REQUEST_REFUSED);
        else if (value == ANSWER_ACCEPTED)
            raiseControlState(CONTROL_REQUEST_ACCEPTED);
        else if (value == ANSWER_TIMEOUT)
            raiseControlState(CONTROL_REQUEST_TIMEOUT);
        break;
    case CMD_ROTATION:
        // Repeats are ignored, so a running preview is reset only when the rotation differs; with
        // no preview running the value is just stored.
        if (value != m_rotation) {
            m_rotation = value;
            if (m_preview && m_preview->isPreviewing())
                m_preview->resetServerRotation(value);
        }
        break;
    default:
        break;
    }
}

void ApiController::dealCMD(short code, QString value)
{
    LOG_DEBUG() << "dealCMD code:" << code << " value::" << value;
    if (code != CMD_DEVICE_NAME || value == m_serverName)
        return;
    // The first name after a reset raises nothing; a later, different one does.
    const bool named = !m_serverName.isEmpty();
    m_serverName = value;
    if (named)
        raiseControlState(CONTROL_SERVER_NAME_CHANGED);
}

void ApiController::sendControlServerState(int state)
{
    // Sent unasked, hence target 0. The state gives the reason: 0 after connecting, 1 name, 2
    // screen count, 3 full screen mode. The values all go along each time; a number not yet
    // reported is -1 and an unknown name is empty.
    QJsonObject &reply = m_replies[QStringLiteral("replyControlServerState")];
    reply.insert(QStringLiteral("state"), state);
    reply.insert(QStringLiteral("serverName"), m_serverName);
    reply.insert(QStringLiteral("maxCastScreen"), m_maxCastScreen);
    reply.insert(QStringLiteral("fullScreenMode"), m_fullScreenMode);
    sendReply(QStringLiteral("replyControlServerState"), 0);
}

void ApiController::raiseControlState(ControlState state, quint64 asker, int number, const QString &text)
{
    // Every state goes through here, on this thread, and reaches the
    // machine queued in the same order: the queue's head is its own.
    m_raisedStates.enqueue({state, asker, number, text});
    // The signal carries only the state; asker, number and text wait in the queue entry. Emitting
    // once per entry keeps the two in step.
    emit signalNotifyStatus(state);
}

void ApiController::updateControlState(int state)
{
    API_LOG(Log::DebugLevel, "control state", m_commandPeer)
        << "ApiController::updateControlState" << "state:" << state;
    // If the signal was emitted without a queue entry, the head is missing or belongs to another
    // state. The defaults then apply, with no asker, and a head that does not match stays for its
    // own signal.
    RaisedState raised{state, 0, 0, QString()};
    if (!m_raisedStates.isEmpty() && m_raisedStates.head().state == state)
        raised = m_raisedStates.dequeue();
    const quint64 asker = raised.asker;
    const QString startReply = QStringLiteral("replyStartControlServer");
    const QString castReply = QStringLiteral("replyControlServerRequestCast");
    const QString fullReply = QStringLiteral("replyControlServerCancelFullScreen");
    switch (state) {
    case CONTROL_OPEN:
        // An open without an address goes to the last one used.
        if (!raised.text.isEmpty())
            m_controlIp = raised.text;
        startControlChannel(m_controlIp);
        // The channel's own answer (connected or failed) is this asker's.
        m_controlAsker = asker;
        break;
    case CONTROL_CLOSE:
        stopControlChannel();
        // Nothing the channel would have answered comes any more.
        m_controlAsker = m_requestCastAsker = m_cancelFullScreenAsker = 0;
        sendReply(QStringLiteral("replyStopControlServer"), asker);
        break;
    case CONTROL_CONNECT_FAILED:
        sendResult(startReply, 0, take(m_controlAsker));
        break;
    case CONTROL_CONNECTED:
        sendResult(startReply, 1, take(m_controlAsker));
        // Leaves the server 200 ms to report its name, screen count and mode before they are sent
        // on as state 0.
        QTimer::singleShot(kServerStateDelayMs, this, [this] { sendControlServerState(0); });
        break;
    case CONTROL_HEARTBEAT_MISSING:
        // This 2 and the 3 below answer no command, so they go to target 0 and leave
        // m_controlAsker as it is. Neither touches m_messenger.
        sendResult(startReply, 2, 0);
        break;
    case CONTROL_DROPPED:
        sendResult(startReply, 3, 0);
        break;
    case CONTROL_BAD_ADDRESS:
        sendResult(startReply, 4, asker);
        break;
    case CONTROL_REQUEST_CAST:
        // A 0 means no type was given, and the last one is used again.
        if (raised.number)
            m_requestCastType = raised.number;
        API_LOG(Log::DebugLevel, "request cast", m_commandPeer)
            << "STATU_CONTROL_REQUEST_CAST type " << m_requestCastType;
        // Without a channel no answer could come, so -1 goes out at once. Otherwise the reply
        // waits for the server: 1 accepted, 0 refused, 2 timeout.
        if (!m_messenger) {
            sendResult(castReply, -1, asker);
            break;
        }
        m_requestCastAsker = asker;
        if (m_requestCastType == kRequestFullScreen)
            m_messenger->sendRequestFullScreenMsg();
        else
            m_messenger->sendRequestCast();
        break;
    case CONTROL_CANCEL_FULLSCREEN:
        if (!m_messenger) {
            sendResult(fullReply, -1, asker);
            break;
        }
        m_cancelFullScreenAsker = asker;
        m_messenger->sendCancelFullScreenMsg();
        break;
    case CONTROL_FULLSCREEN_LEFT:
        // When full screen is left with no request waiting, take() gives 0 and the same reply goes
        // out without an asker.
        sendResult(fullReply, 1, take(m_cancelFullScreenAsker));
        break;
    case CONTROL_REQUEST_ACCEPTED:
        sendResult(castReply, 1, take(m_requestCastAsker));
        break;
    case CONTROL_REQUEST_REFUSED:
        sendResult(castReply, 0, take(m_requestCastAsker));
        break;
    case CONTROL_REQUEST_TIMEOUT:
        sendResult(castReply, 2, take(m_requestCastAsker));
        break;
    case CONTROL_SERVER_NAME_CHANGED:
        sendControlServerState(1);
        break;
    case CONTROL_MAX_SCREENS_CHANGED:
        sendControlServerState(2);
        break;
    case CONTROL_FULLSCREEN_MODE_CHANGED:
        sendControlServerState(3);
        break;
    default:
        break;
    }
}

// Ends cast, channel and preview together, without replies. Disconnecting the messenger before
// dealDisconnect() keeps its last signals from being raised as control states. The messenger and
// the preview are deleted here at once; a later command creates them anew.
void ApiController::stopAll()
{
    m_cast.shutdown();
    if (m_messenger) {
        disconnect(m_messenger.get(), nullptr, this, nullptr);
        m_messenger->dealDisconnect();
        m_messenger.reset();
    }
    resetServerInfo();
    if (m_preview) {
        if (m_preview->isPreviewing())
            m_preview->stopPreview();
        m_preview.reset();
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
    // Same test as isExtendScreenSupported(), so "supportExtendScreen" and
    // "installExtendScreenDrive" agree in the state reply unless the driver state changes between
    // the two calls.
    return isMonitorDriverReady() == 1;
}
