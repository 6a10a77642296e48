#include "core/socketporttool.h"

#include "core/logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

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
    LOG_DEBUG() << "socketPortTool::pausePortJson" << " content " << content;
    if (content.isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8(), &error);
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
        const QJsonValue value = ports.value(key);
        const bool numeric = value.isDouble() || value.isString();
        (this->*row.port) = numeric ? value.toVariant().toInt() : 0;
    }
}
