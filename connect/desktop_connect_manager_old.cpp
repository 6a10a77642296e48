/*
 * Holds one TCP connection to a receiver and reports as status codes whether it still answers.
 * run() connects, then loops: it sends a probe when one is due, checks the socket, waits for data
 * and either clears or raises the counter of silent steps. Its blocking waits go through the stop
 * token, and isWorking() is tested after them, so a requested stop ends the loop without a status.
 */
#include "connect/desktop_connect_manager_old.h"

#include "connect/cmdport.h"
#include "core/logger.h"
#include "engine/castingsettings.h"
#include "platform/clock.h"

#include <QTcpSocket>

#include <memory>

desktop_connect_manager_old::desktop_connect_manager_old(const QString &ip)
    : desktop_connect_manager_old(ip, Timing())
{
}

desktop_connect_manager_old::desktop_connect_manager_old(const QString &ip, const Timing &timing)
    : m_address(ip), m_timing(timing), m_clientName(&readClientName)
{
}

desktop_connect_manager_old::~desktop_connect_manager_old()
{
    // Called here because run() uses this class's members, which are already destroyed when the
    // base destructor runs.
    stop();
}

QByteArray desktop_connect_manager_old::probe(const QString &clientName)
{
    // Works on a copy without line breaks: "Ann", a line feed and "Lee" are sent as "AnnLee" on
    // one line.
    QString name = clientName;
    name.remove(QLatin1Char('\r'));
    name.remove(QLatin1Char('\n'));
    QByteArray bytes = (QStringLiteral("CHECKPASSWORD\r\n") + name + QStringLiteral("\r\n")).toLatin1();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

void desktop_connect_manager_old::run()
{
    // Created inside run() so that the socket belongs to the thread that uses it.
    auto socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(cmdport::kMaxReplyBytes + 1);
    socket->connectToHost(m_address, m_timing.port, QIODevice::ReadWrite);
    emit report_status_signal(KeepAliveConnecting);
    if (!stopToken().waitForConnected(*socket, m_timing.connectWaitMs)) {
        // A stop while connecting ends the work without a status.
        if (!isWorking())
            return;
        LOG_DEBUG() << "desktop_connect_manager_old::run" << "connect failed" << m_address;
        emit report_status_signal(KeepAliveTimedOut);
        return;
    }

    bool probed = false;
    quint32 lastProbe = 0;
    int count = 0;
    bool answered = false;
    qint64 answeredBytes = 0; // since the last probe
    for (;;) {
        if (!isWorking())
            return;
        // The probed flag makes the first probe go out at once, whatever the tick count is.
        if (!probed || plat::tickCountMs() - lastProbe >= quint32(m_timing.probeIntervalMs)) {
            socket->write(probe(m_clientName()));
            socket->flush();
            answeredBytes = 0;
            lastProbe = plat::tickCountMs();
            probed = true;
            ++count;
        }
        if (socket->state() != QAbstractSocket::ConnectedState) {
            LOG_DEBUG() << "desktop_connect_manager_old::run" << "the socket is not Connected";
            emit report_status_signal(KeepAliveLost);
            return;
        }
        const bool arrived = stopToken().waitForReadyRead(*socket, m_timing.readWaitMs);
        if (!isWorking())
            return;
        if (arrived) {
            if (!answered) {
                answered = true;
                emit report_status_signal(KeepAliveConnected);
            }
            // A sign of life is a few bytes; more than a reply's worth
            // between two probes is a flood, and the connection goes.
            answeredBytes += socket->readAll().size();
            if (answeredBytes > cmdport::kMaxReplyBytes) {
                LOG_DEBUG() << "desktop_connect_manager_old::run" << "too much data, connection closed";
                emit report_status_signal(KeepAliveLost);
                return;
            }
            count = 0;
        } else {
            LOG_DEBUG() << "count ++";
            // Only an empty wait tests the limit. With the defaults a silent receiver adds about
            // two per round, one for the probe and one for the wait, so 10 is reached after some
            // five seconds.
            if (++count >= m_timing.lostCount) {
                LOG_DEBUG() << "desktop_connect_manager timeout...";
                emit report_status_signal(KeepAliveLost);
                return;
            }
        }
    }
}
