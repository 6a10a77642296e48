#include "connect/messenger.h"

#include "core/logger.h"
#include "core/networkjson.h"
#include "core/version.h"
#include "engine/castingsettings.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QThread>

namespace {

const QString kPlaceholder = QStringLiteral("N");

// A received value as a number: a JSON number gives its integer value, a
// text holding a decimal integer gives that integer, true gives 1, anything
// else 0.
int numberOf(const QJsonValue &value)
{
    return value.toVariant().toInt();
}

QString textOf(const QJsonValue &value)
{
    return value.toVariant().toString();
}

bool present(const QJsonObject &object, const QString &key)
{
    return object.contains(key) && !object.value(key).isNull() && !object.value(key).isUndefined();
}

} // namespace

Messenger::Messenger(const QString &ip, QObject *parent) : Messenger(ip, Timing(), parent) {}

Messenger::Messenger(const QString &ip, const Timing &timing, QObject *parent)
    : QObject(parent), m_timing(timing), m_address(ip)
{
    m_announce = QJsonObject{
        {QStringLiteral("reportClientInfo"), kPlaceholder},
        {QStringLiteral("clientName"), readClientName()},
        {QStringLiteral("clientType"), 0},
        {QStringLiteral("versionName"), version::name()},
        {QStringLiteral("versionCode"), version::number()},
    };

    // Everything the worker's thread may reach is wired before it starts: a
    // receiver may answer "replyClientInfo" the moment the connection is up,
    // and the heartbeat timer must then start.
    m_owner = std::make_unique<SocketOwner>(ip, m_timing.socket);
    connect(this, &Messenger::send, m_owner.get(), &SocketOwner::write, Qt::DirectConnection);
    connect(m_owner.get(), &SocketOwner::receCmd, this, &Messenger::dealStateMessage, Qt::DirectConnection);
    connect(m_owner.get(), &SocketOwner::socketConnectSignal, this, &Messenger::slotSocketConnect,
            Qt::QueuedConnection);
    connect(this, &Messenger::signalStartHeartbeat, this, &Messenger::startHeartbeatTimer, Qt::QueuedConnection);
    m_heartbeatTimer.setInterval(m_timing.heartbeatIntervalMs);
    connect(&m_heartbeatTimer, &QTimer::timeout, this, &Messenger::sendHeartbeat, Qt::QueuedConnection);
    // Coarse timers may be 5 % off; the timeout is a promise to the user.
    m_connectTimer.setTimerType(Qt::PreciseTimer);
    m_heartbeatTimer.setTimerType(Qt::PreciseTimer);
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, &Messenger::connectTimeout, Qt::QueuedConnection);
    m_connectTimer.start(m_timing.connectTimeoutMs);
    // The socket worker starts at the next turn of this thread's event loop,
    // once the creator has connected to signalCmd: a receiver that answers
    // at once would otherwise report "connected" to nobody.
    QMetaObject::invokeMethod(
        this, [this]() { m_owner->start(); }, Qt::QueuedConnection);
    LOG_DEBUG() << "Messenger::Messenger" << QThread::currentThreadId();
}

Messenger::~Messenger()
{
    LOG_DEBUG() << "Messenger::~Messenger";
    m_owner->requestStop();
    if (m_owner->waitStopped(m_timing.disconnectWaitMs)) {
        m_owner.reset();
        return;
    }
    // Still writing its last lines to a receiver that takes them slowly:
    // it finishes on its own, and hands nothing more to this channel.
    m_owner->detachReceivers();
    desktop_thread::finishInBackground(m_owner.release());
}

QByteArray Messenger::serialize(const QJsonObject &object)
{
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    text.replace('\n', QByteArray());
    return text;
}

void Messenger::sendObject(const QJsonObject &object)
{
    emit send(serialize(object));
}

void Messenger::sendAnnounce()
{
    sendObject(m_announce);
}

void Messenger::slotSocketConnect()
{
    m_stopAnnouncing = false;
    LOG_DEBUG() << "Messenger::slotSocketConnect";
    sendAnnounce();
    // Announce again unless the receiver has answered by then.
    for (int delay : {m_timing.firstReannounceMs, m_timing.secondReannounceMs}) {
        QTimer::singleShot(delay, Qt::PreciseTimer, this, [this]() {
            if (!m_stopAnnouncing)
                sendAnnounce();
        });
    }
}

void Messenger::dealStateMessage(QString cmd)
{
    LOG_DEBUG() << "Messenger::dealStateMessage" << " currentThreadId" << QThread::currentThreadId();
    const QStringList pieces = cmd.split(QLatin1Char('\n'));
    for (const QString &piece : pieces) {
        // The receiver decides how long a line is: only its start is logged.
        LOG_DEBUG() << "dealStateMessage item: " << piece.left(256);
        if (piece.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = networkjson::parse(piece.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            LOG_DEBUG() << " dealStateMessage QJsonParseError" << error.errorString();
            continue;
        }
        if (!doc.isObject())
            continue;
        const QJsonObject object = doc.object();

        if (present(object, QStringLiteral("replyHeartbeat"))) {
            m_missCount = 0;
            m_missLimit = 10;
        }
        // Cast mode, mirror mode, multi-screen and cast state are reported
        // when they change; they start at -1, so the first value counts.
        struct Remembered {
            const char *key;
            short *value;
            short code;
        };
        const Remembered remembered[] = {
            {"castMode", &m_castMode, CMD_CAST_MODE},
            {"mirrorMode", &m_mirrorMode, CMD_MIRROR_MODE},
            {"multiScreen", &m_multiScreen, CMD_MULTI_SCREEN},
            {"castState", &m_castState, CMD_CAST_STATE},
        };
        for (const Remembered &r : remembered) {
            const QString key = QLatin1String(r.key);
            if (!present(object, key))
                continue;
            const short number = short(numberOf(object.value(key)));
            if (number != *r.value) {
                *r.value = number;
                emit signalCmd(r.code, number);
            }
        }
        if (present(object, QStringLiteral("disconnectClient")))
            emit signalCmd(short(CMD_DISCONNECT_CLIENT));
        if (present(object, QStringLiteral("supportMirror"))) {
            const int number = numberOf(object.value(QStringLiteral("supportMirror")));
            if (number == 0 || number == 1)
                emit signalCmd(short(CMD_SUPPORT_MIRROR), short(number));
        }
        if (present(object, QStringLiteral("rotation"))) {
            const int number = numberOf(object.value(QStringLiteral("rotation")));
            if (number >= 0 && number <= 360)
                emit signalCmd(short(CMD_ROTATION), short(number));
        }
        if (present(object, QStringLiteral("replyCastRequest")))
            emit signalCmd(short(CMD_REQUEST_ANSWER),
                           short(numberOf(object.value(QStringLiteral("replyCastRequest")))));
        if (present(object, QStringLiteral("inviteCast")))
            emit signalCmd(short(CMD_INVITE_CAST), textOf(object.value(QStringLiteral("inviteCast"))));
        if (present(object, QStringLiteral("cancelCastInvite")))
            emit signalCmd(short(CMD_INVITE_WITHDRAWN));
        if (present(object, QStringLiteral("reportInfo")))
            sendReplyInfor();
        if (present(object, QStringLiteral("deviceName"))) {
            const QString name = textOf(object.value(QStringLiteral("deviceName")));
            if (name != m_deviceName) {
                m_deviceName = name;
                emit signalCmd(short(CMD_DEVICE_NAME), m_deviceName);
            }
        }
        if (present(object, QStringLiteral("replyClientInfo"))) {
            // Set before anything else: a connect timeout that fires from
            // now on finds the channel answered and stays quiet.
            if (!m_answered.exchange(true)) {
                QMetaObject::invokeMethod(&m_connectTimer, "stop", Qt::QueuedConnection);
                emit signalCmd(short(CMD_CONNECTED));
                sendHeartbeat();
                emit signalStartHeartbeat();
            }
            m_stopAnnouncing = true;
        }
        if (present(object, QStringLiteral("replyExitFullscreen")))
            emit signalCmd(short(CMD_FULLSCREEN_LEFT));
    }
}

void Messenger::sendHeartbeat()
{
    if (m_paused)
        return;
    const int sequence = m_heartbeatSequence.fetch_add(1);
    sendObject(QJsonObject{{QStringLiteral("heartbeat"), sequence}});
    const short misses = m_missCount;
    LOG_DEBUG() << "Messenger heartbeat:" << misses;
    if (misses > m_missLimit)
        emit signalCmd(short(CMD_HEARTBEAT_MISSING));
    m_missCount.fetch_add(1);
}

void Messenger::connectTimeout()
{
    if (m_answered)
        return;
    LOG_DEBUG() << "Messenger::connectTimeout";
    slotConnectFailed();
}

void Messenger::slotConnectFailed()
{
    LOG_DEBUG() << "Messenger::slotConnectFailed";
    emit signalCmd(short(CMD_CONNECT_FAILED));
    m_heartbeatTimer.stop();
}

void Messenger::startHeartbeatTimer()
{
    if (!m_heartbeatTimer.isActive())
        m_heartbeatTimer.start(m_timing.heartbeatIntervalMs);
}

void Messenger::sendRequestCast()
{
    sendObject(QJsonObject{{QStringLiteral("requestCast"), 7}});
}

void Messenger::sendRequestFullScreenMsg()
{
    sendObject(QJsonObject{{QStringLiteral("requestCast"), 8}});
}

void Messenger::sendRequestDEDerivoMsg()
{
    sendObject(QJsonObject{{QStringLiteral("requestCast"), 9}});
}

void Messenger::senCancelRequestMsg()
{
    sendObject(QJsonObject{{QStringLiteral("cancelCastRequest"), kPlaceholder}});
}

void Messenger::sendCancelFullScreenMsg()
{
    sendObject(QJsonObject{{QStringLiteral("exitFullscreen"), kPlaceholder}});
}

void Messenger::sendStopCast()
{
    sendObject(QJsonObject{{QStringLiteral("cancelCast"), true}});
}

void Messenger::sendDisconnect()
{
    sendObject(QJsonObject{{QStringLiteral("disconnect"), kPlaceholder}});
}

void Messenger::sendReplyInfor()
{
    sendObject(QJsonObject{{QStringLiteral("replyInfo"), kPlaceholder}});
}

void Messenger::sendInviteReply(int reply)
{
    sendObject(QJsonObject{{QStringLiteral("replayInviteCast"), 1}, {QStringLiteral("replyCastInvite"), reply}});
}

void Messenger::sendInviteCastAllowMsg()
{
    sendInviteReply(1);
}

void Messenger::sendInviteCastDenyMsg()
{
    sendInviteReply(0);
}

void Messenger::sendInviteCastTimeoutMsg()
{
    sendInviteReply(2);
}

void Messenger::senClientInfor()
{
    m_announce.insert(QStringLiteral("clientName"), readClientName());
    sendAnnounce();
}

void Messenger::dealDisconnect()
{
    m_heartbeatTimer.stop();
    // The socket worker writes what is queued and ends; with a receiver that
    // takes it at once that is over in a moment. One that does not is not
    // waited for: deleting the channel leaves the worker to finish alone.
    m_owner->requestStop();
    m_owner->waitStopped(m_timing.disconnectWaitMs);
}

void Messenger::addTimeOutCount()
{
    LOG_DEBUG() << "Messenger::addTimeOutCount";
    m_missLimit.fetch_add(5);
}

void Messenger::pause()
{
    m_paused = true;
}

void Messenger::resume()
{
    m_paused = false;
}
