#include "connect/desktop_heartbeat.h"

#include "core/httprequest.h"
#include "core/logger.h"
#include "core/networkjson.h"
#include "core/socketporttool.h"
#include "engine/castingsettings.h"
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QVariantMap>

#include <memory>

desktop_heartbeat::desktop_heartbeat(const QString &address) : desktop_heartbeat(address, Timing()) {}

desktop_heartbeat::desktop_heartbeat(const QString &address, const Timing &timing)
    : m_address(address), m_timing(timing), m_clientName(&readClientName)
{
}

desktop_heartbeat::~desktop_heartbeat()
{
    // run() uses this object's members: end it before they go.
    stop();
}

void desktop_heartbeat::setStatus(bool casting)
{
    m_status = casting ? 1 : 0;
}

void desktop_heartbeat::setClientNameReader(std::function<QString()> reader)
{
    m_clientName = std::move(reader);
}

QString desktop_heartbeat::requestText(const QString &address, quint16 sequence, const QString &clientName,
                                       int status)
{
    QString name = clientName;
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    return QStringLiteral("OPTIONS rtsp://%1 RTSP/1.0\r\nCSeq: %2\r\nName: %3\r\nStatus: %4\r\nSystem: 1\r\n"
                          "Content-Length: %5\r\n\r\n")
        .arg(address, QString::number(sequence), name, QString::number(status), QStringLiteral("0"));
}

void desktop_heartbeat::sleepWhileWorking(int ms)
{
    if (isWorking())
        stopToken().sleep(ms);
}

void desktop_heartbeat::run()
{
    bool sentOnce = false;
    quint32 lastRequest = 0;
    bool attemptedOnce = false;
    quint32 lastAttempt = 0;

    while (isWorking()) {
        // A host that refuses at once must not make this loop spin: connection
        // attempts start at least the spacing apart.
        if (attemptedOnce) {
            const quint32 since = plat::tickCountMs() - lastAttempt;
            if (since < quint32(m_timing.reconnectSpacingMs))
                sleepWhileWorking(int(quint32(m_timing.reconnectSpacingMs) - since));
            if (!isWorking())
                break;
        }
        attemptedOnce = true;
        lastAttempt = plat::tickCountMs();

        auto socket = std::make_unique<QTcpSocket>();
        // Qt reads no more than this ahead of the parser, so a receiver that
        // sends without end cannot make the socket's buffer grow.
        socket->setReadBufferSize(kReadBufferSize);
        socket->connectToHost(m_address, quint16(socketPortTool::instance()->getHeartbeatPort()),
                              QIODevice::ReadWrite);
        if (!stopToken().waitForConnected(*socket, m_timing.connectWaitMs))
            continue;

        int failures = 0;
        while (isWorking()) {
            const quint32 now = plat::tickCountMs();
            if (sentOnce && now - lastRequest < quint32(m_timing.requestIntervalMs)) {
                sleepWhileWorking(m_timing.idleSleepMs);
                continue;
            }
            sentOnce = true;
            lastRequest = now;
            const int result = sendHeartbeat(*socket);
            if (result == ReplyRefused) {
                LOG_INFO() << "desktop_heartbeat::run" << "reply refused, connection closed";
                break;
            }
            if (result >= 0) {
                failures = 0;
            } else if (++failures >= m_timing.maxFailures) {
                LOG_DEBUG() << "heartbeat timeout...";
                break;
            }
        }
    }
}

int desktop_heartbeat::sendHeartbeat(QTcpSocket &socket)
{
    const quint16 sequence = m_sequence.fetch_add(1);
    const QString name = m_clientName ? m_clientName() : QString();
    const qint64 written = socket.write(requestText(m_address, sequence, name, m_status).toUtf8());
    if (written < 0) {
        LOG_INFO() << "HeartBeat failed " << socket.errorString();
        return int(written);
    }
    socket.flush();

    QElapsedTimer timer;
    timer.start();
    stopToken().waitForReadyRead(socket, m_timing.replyWaitMs);
    if (socket.bytesAvailable() <= 0)
        return -1;

    // A reply that comes in pieces is read on within the same reply wait, so
    // a command in its later part is not lost.
    HttpRequest reply;
    reply.setMultipartAllowed(false);
    for (;;) {
        while (socket.bytesAvailable() > 0 && reply.state() < HttpRequest::Complete)
            reply.readSocketData(&socket);
        if (reply.state() >= HttpRequest::Complete)
            break;
        const qint64 left = m_timing.replyWaitMs - timer.elapsed();
        if (left <= 0 || !stopToken().waitForReadyRead(socket, int(left)))
            break;
    }
    // Past the parser's bounds (an endless first line or header, a body
    // larger than any reply) the connection is not worth keeping: whatever
    // follows would only be more of the same.
    if (reply.limitExceeded())
        return ReplyRefused;
    handleReplyBody(reply.body());
    return 0;
}

void desktop_heartbeat::handleReplyBody(const QByteArray &body)
{
    if (body.isEmpty()) {
        LOG_INFO() << "HeartBeat get body null!";
        return;
    }
    const int command = replyCommand(body);
    if (command != 0)
        emit signalCmdFromAirplay(command);
}

int desktop_heartbeat::replyCommand(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument doc = networkjson::parse(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    const QVariantMap map = doc.object().toVariantMap();
    if (!map.contains(QStringLiteral("command")))
        return 0;
    switch (map.value(QStringLiteral("command")).toInt()) {
    case 768:
        LOG_DEBUG() << "recv start command from receiver";
        return STATUS_RECEIVER_START;
    case 769:
        LOG_DEBUG() << "recv stop command from receiver";
        return STATUS_RECEIVER_STOP;
    case 770:
        LOG_DEBUG() << "recv pause command from receiver";
        return 0;
    default:
        return 0;
    }
}
