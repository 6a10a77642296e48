#include "core/socketporttool.h"

#include "core/logger.h"
#include "core/networkjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <cmath>

namespace {

// A port from the reply: a JSON number or numeric text between 1 and 65535,
// else 0.
int portNumber(const QJsonValue &value)
{
    double number = 0;
    if (value.isDouble()) {
        number = std::round(value.toDouble());
    } else if (value.isString()) {
        bool ok = false;
        number = double(value.toString().toLongLong(&ok));
        if (!ok)
            return 0;
    }
    return number >= 1 && number <= 65535 ? int(number) : 0;
}

} // namespace

socketPortTool *socketPortTool::instance()
{
    static QMutex mutex;
    static std::atomic<socketPortTool *> table{nullptr};
    socketPortTool *t = table.load(std::memory_order_acquire);
    if (t)
        return t;
    QMutexLocker lock(&mutex);
    t = table.load(std::memory_order_relaxed);
    if (!t) {
        t = new socketPortTool();
        table.store(t, std::memory_order_release);
    }
    return t;
}

void socketPortTool::resetPorts()
{
    m_mirrorDataPort = 51030;
    m_rtspPort = 51040;
    m_heartbeatPort = 51060;
    m_remoteControlPort = 52020;
    m_mirrorStatePort = 52030;
    m_messengerPort = 57395;
    m_unusedPort = 54696;
}

void socketPortTool::pausePortJson(const QString &content)
{
    // The reply comes from the receiver: only its start reaches the log.
    LOG_DEBUG() << "socketPortTool::pausePortJson" << " content " << content.left(512);
    if (content.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = networkjson::parse(content.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject root = doc.object();
    if (!root.value(QStringLiteral("hasChanged")).toBool(false))
        return;
    const QJsonObject ports = root.value(QStringLiteral("ports")).toObject();

    struct Row {
        const char *key;
        std::atomic<int> socketPortTool::*port;
    };
    static const Row rows[] = {
        {"51030", &socketPortTool::m_mirrorDataPort}, {"51040", &socketPortTool::m_rtspPort},
        {"51060", &socketPortTool::m_heartbeatPort},  {"52020", &socketPortTool::m_remoteControlPort},
        {"52030", &socketPortTool::m_mirrorStatePort}, {"57395", &socketPortTool::m_messengerPort},
    };
    for (const Row &row : rows) {
        const QString key = QLatin1String(row.key);
        if (!ports.contains(key))
            continue;
        // A number gives its value, numeric text its number, anything else 0.
        // So does a number that is no TCP port: 70000 must not wrap round to
        // 4464 when it reaches a 16-bit socket call.
        (this->*row.port) = portNumber(ports.value(key));
    }
}
