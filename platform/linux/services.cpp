/*
 * Tells whether a service is installed and whether it runs, without asking systemd. Installation
 * is judged by a unit file in the given directories, whose order decides which of several matches
 * counts. Running is judged separately, by a process of the same name.
 */
#include "platform/services.h"

#include "platform/processes.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace plat::service {

QStringList unitDirectories()
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // Unset and empty variables alike fall back to the folder under home.
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (data.isEmpty())
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return {
        QStringLiteral("/etc/systemd/system"),
        QStringLiteral("/run/systemd/system"),
        QStringLiteral("/usr/local/lib/systemd/system"),
        QStringLiteral("/usr/lib/systemd/system"),
        QStringLiteral("/lib/systemd/system"),
        config + QStringLiteral("/systemd/user"),
        QStringLiteral("/etc/systemd/user"),
        data + QStringLiteral("/systemd/user"),
        QStringLiteral("/usr/local/lib/systemd/user"),
        QStringLiteral("/usr/lib/systemd/user"),
    };
}

bool isInstalled(const QString &name, const QStringList &unitDirs)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    const QString wanted = name + QStringLiteral(".service");
    for (const QString &dir : unitDirs) {
        // QDir::System is needed to list a unit linked to /dev/null, which is a device and not a
        // regular file.
        const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden);
        for (const QString &entry : entries) {
            if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            // The unit that comes first masks the ones after it.
            const QFileInfo info(dir + QLatin1Char('/') + entry);
            // A link to /dev/null is a masked unit and a dangling link has no file behind it, so
            // both give false, even if a later directory holds a usable unit.
            return info.canonicalFilePath() != QLatin1String("/dev/null") && info.exists();
        }
    }
    return false;
}

bool isRunning(const QString &name, const QString &procRoot)
{
    return !name.isEmpty() && !findProcesses(name, procRoot, Qt::CaseInsensitive).isEmpty();
}

} // namespace plat::service
