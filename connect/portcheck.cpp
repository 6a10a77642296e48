/*
 * Finds out whether another process listens on a TCP port and makes sibling receiver programs give
 * way, either by ending a process or by asking over the loopback connection. The functions keep no
 * common state and do not call one another, so the caller decides on their order.
 */
#include "connect/portcheck.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "platform/processes.h"

#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>

// The process's own entry does not end the search, because another process may be listed for the
// same port. With pid 40, the owners 40 and 77 give false; 40 alone or an empty list gives true.
bool isPortFree(int port, qint64 pid)
{
    const QList<plat::PortOwner> owners = plat::tcpListeners(quint16(port));
    bool byItself = false;
    for (const plat::PortOwner &owner : owners) {
        if (owner.pid == pid) {
            byItself = true;
            continue;
        }
        if (owner.pid < 0) {
            LOG_DEBUG() << "port" << port << "is used by" << "a process that cannot be read";
        } else {
            LOG_DEBUG() << "itself pid" << pid << " cmd " << owner.pid;
            LOG_DEBUG() << "port" << port << "is used by" << owner.exe;
        }
        return false;
    }
    if (byItself) {
        LOG_DEBUG() << "port" << port << "is used by itself!";
    } else {
        LOG_DEBUG() << "port" << port << "is ready to listen";
    }
    return true;
}

void killProcessByName(const QString &name)
{
    const QList<qint64> pids = plat::findProcesses(name);
    if (pids.isEmpty())
        return;
    const qint64 pid = pids.first();
    // The outcome is only logged, so a caller that needs the port has to check it again.
    const bool ended = plat::terminateProcess(pid, 2000, name);
    LOG_DEBUG() << "killProcessByName" << name << pid << (ended ? "ended" : "did not end");
}

QStringList receiverProgramNames()
{
    static const QStringList defaults{
        QStringLiteral("VexoraPro.exe"), QStringLiteral("Wendro Pro.exe"), QStringLiteral("Plimo.exe"),
        QStringLiteral("VexoraServer.exe"), QStringLiteral("VexoraPro"), QStringLiteral("Wendro Pro"),
        QStringLiteral("Plimo"), QStringLiteral("VexoraServer"),
    };
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    // Must be set before the first value is read, or names outside ASCII would be decoded wrongly.
    settings.setIniCodec("UTF-8");
    const QVariant value = settings.value(QStringLiteral("receiverPrograms/names"));
    // Only a missing key brings the defaults; a key that is present but empty gives an empty list,
    // so no program is named.
    if (!value.isValid())
        return defaults;
    QStringList names = value.toStringList();
    names.removeAll(QString());
    return names;
}

void sendStopRunningRequest(quint16 port, int connectWaitMs)
{
    LOG_DEBUG() << "DialogCheckPort::doSendeStopRunMsg";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port, QIODevice::ReadWrite);
    if (socket.waitForConnected(connectWaitMs)) {
        socket.write(QByteArrayLiteral("{\"stopRunning\":\"N\"}"));
        socket.flush();
        // No event loop serves this socket, so whatever flush left behind has to be written by
        // this bounded wait.
        socket.waitForBytesWritten(connectWaitMs);
    }
    socket.close();
}
