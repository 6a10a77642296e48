/*
 * Reads a process's short name from its comm file, which the kernel cuts to 15 characters, and
 * falls back to the file name behind the exe link when that gives nothing.
 */
#include "platform/processname.h"

#include <QFile>
#include <QFileInfo>

namespace plat::proc {

QString processName(qint64 pid, const QString &procRoot)
{
    if (pid <= 0)
        return QString();
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
    QFile comm(dir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(comm.read(256)).trimmed();
        if (!name.isEmpty())
            return name;
    }
    return QFileInfo(QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget()).fileName();
}

} // namespace plat::proc
