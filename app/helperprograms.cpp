/*
 * Copies helper programs from the Qt resources into a driver folder under the data folder.
 * installHelperPrograms() records the folder and then has copyFileToLocal() place each program;
 * both get the path from driverFolder(), which creates the folder on the way. A failed removal or
 * copy shows only in the log, as the return value is 0 either way.
 */
#include "app/helperprograms.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "core/writeapppathtoregistry.h"

#include <QDir>
#include <QFile>

QString driverFolder()
{
    const QString folder = dataFolder() + QStringLiteral("/driver/");
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkdir(folder);
    return folder;
}

int copyFileToLocal(const QString &name, bool force)
{
    LOG_DEBUG() << "copyFileToLocal" << " filename " << name;
    const QString source = QStringLiteral(":/res/exe/") + name;
    const QString target = driverFolder() + QLatin1Char('/') + name;
    const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser
        | QFile::WriteUser | QFile::ExeUser | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::ExeOther;
    if (!QFile::exists(target) || force) {
        QFile::setPermissions(target, mode);
        // QFile::copy() does not overwrite, so the old file has to go first.
        const bool removed = QFile::remove(target);
        LOG_DEBUG() << "Remove file " << name << " " << (removed ? "true" : "false");
        const bool copied = QFile::copy(source, target);
        LOG_DEBUG() << "Update file " << name << " " << (copied ? "true" : "false");
        // Set again for the new file: a copy out of the resources takes over their read-only
        // permissions.
        QFile::setPermissions(target, mode);
    }
    return 0;
}

int installHelperPrograms()
{
    writeAppPathToRegistry(driverFolder());
    copyFileToLocal(QStringLiteral("VDisplayDriverInstall.exe"), false);
    copyFileToLocal(QStringLiteral("RemoteControlService.exe"), false);
    return 0;
}
