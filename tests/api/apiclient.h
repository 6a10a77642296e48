#pragma once

// A local program on one connection of the API, for the C++ tests: sends
// command lines and waits for reply lines of a kind.

#include "tests/support/eventwait.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QTcpSocket>

namespace apitest {

constexpr int kWait = 20000;

// A local program on one connection of the API.
class ApiClient {
public:
    bool open(int port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, quint16(port));
        return m_socket.waitForConnected(kWait);
    }

    void send(const QJsonObject &line)
    {
        m_socket.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
    }

    // The next reply of that kind; the replies of other kinds before it are
    // kept in the order they came.
    QJsonObject reply(const QString &kind, int timeoutMs = kWait)
    {
        QJsonObject found;
        testenv::processEventsUntil(
            [&] {
                m_pending += m_socket.readAll();
                int end;
                while ((end = m_pending.indexOf('\n')) >= 0) {
                    const QJsonObject object = QJsonDocument::fromJson(m_pending.left(end)).object();
                    m_pending.remove(0, end + 1);
                    if (object.contains(kind)) {
                        found = object;
                        return true;
                    }
                    m_others.append(object);
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    QJsonObject ask(const QJsonObject &line, const QString &kind, int timeoutMs = kWait)
    {
        send(line);
        return reply(kind, timeoutMs);
    }

    QList<QJsonObject> m_others;

private:
    QTcpSocket m_socket;
    QByteArray m_pending;
};

} // namespace apitest
