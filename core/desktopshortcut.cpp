/*
 * Makes the launcher and keeps its companion data in the data folder: the launcher's path in an
 * ini file, the receiver's password in a JSON file. createShortcutWithInfor first settles the file
 * name, and only then deletes the recorded launcher, records the new path, stores or removes the
 * password and lets createShellLink write the file. The recorded path is what lets the next call
 * find the launcher to replace.
 */
#include "core/desktopshortcut.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "platform/desktopentry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSettings>

namespace {

// QSettings drops the leading slash, so the value is stored as ShortcutPath in the ini section
// "other".
const char kShortcutPathKey[] = "/other/ShortcutPath";
const QString kDescription = QStringLiteral("Vexora lnk to share screen");

QString passwordFilePath()
{
    return dataFolder() + QStringLiteral("/shortcut-password.json");
}

// Keeps the password for the shortcut's receiver in a file only the user
// can read; without a password the file goes.
void writeShortcutPassword(const QString &ip, const QString &password)
{
    const QString path = passwordFilePath();
    if (password.isEmpty()) {
        QFile::remove(path);
        return;
    }
    // QSaveFile does not create missing folders.
    QDir().mkpath(dataFolder());
    QSaveFile file(path);
    // The permissions are narrowed before the first byte is written, so the password is never in a
    // file with wider access. QSaveFile works on a temporary file: returning here leaves an
    // earlier password file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        LOG_DEBUG() << "writeShortcutPassword" << "cannot write" << path;
        return;
    }
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("ip"), ip}, {QStringLiteral("password"), password}})
                   .toJson(QJsonDocument::Compact));
    // The commit renames the temporary file over the old one, so a reader finds either the old
    // record or the whole new one.
    if (!file.commit())
        LOG_DEBUG() << "writeShortcutPassword" << "cannot write" << path;
}

// The program's icon as a file the desktop can show.
QString iconFile()
{
    const QString path = dataFolder() + QStringLiteral("/icon.png");
    // The icon is copied out of the resources only once; a file already there is kept.
    if (!QFile::exists(path)) {
        QDir().mkpath(dataFolder());
        QFile::copy(QStringLiteral(":/res/res/icon.png"), path);
    }
    return QFile::exists(path) ? path : QString();
}

QString modeWord(int mode, bool extendScreen)
{
    // The flag wins over the mode: mode 2 with extendScreen set gives "ShareExtendScreen", without
    // it "DEDerivo".
    if (extendScreen || mode == 3)
        return QStringLiteral("ShareExtendScreen");
    return mode == 2 ? QStringLiteral("DEDerivo") : QStringLiteral("ShareScreen");
}

// Only a launcher directly in the desktop folder is ever deleted: the stored
// path is a settings value and may have been changed by anyone.
bool isOwnLauncher(const QString &path, const QString &desktop)
{
    const QFileInfo info(path);
    return info.fileName().endsWith(QLatin1String(".desktop")) && info.absolutePath() == desktop
           && !info.isSymLink();
}

} // namespace

bool createShortcutWithInfor(const QString &name, const QString &ip, const QString &password, int mode,
                             bool extendScreen)
{
    // The folder is compared as text with absolutePath() below and in isOwnLauncher, so a trailing
    // slash must go first.
    const QString desktop = QDir::cleanPath(plat::desktop::desktopFolder());
    const QString program = QCoreApplication::applicationFilePath();
    const QString programDir = QCoreApplication::applicationDirPath();

    // The name comes from the receiver; only what is safe in a file name is kept.
    QString stem = plat::desktop::safeFileStem(name.isEmpty() ? ip
                                               : name == QLatin1String("Vexora") ? QStringLiteral("Vexora(1)")
                                                                                 : name);
    if (stem.isEmpty())
        stem = plat::desktop::safeFileStem(ip);
    // Both refusals come before anything is deleted or recorded, so the previous shortcut survives
    // them.
    if (stem.isEmpty() || desktop.isEmpty()) {
        LOG_DEBUG() << "createShortcutWithInfor" << "no file name for the receiver";
        return false;
    }
    const QString linkName = desktop + QLatin1Char('/') + stem + QStringLiteral(".desktop");
    // A stem containing a slash would put the file into another folder.
    if (QFileInfo(linkName).absolutePath() != desktop)
        return false;

    const QString previous = readShortcutPath();
    // The old launcher may have the same path as the new one; it is then simply written again
    // below.
    if (!previous.isEmpty() && isOwnLauncher(previous, desktop))
        QFile::remove(previous);
    writeShortcutPath(linkName);

    const QStringList arguments{ip, modeWord(mode, extendScreen), QStringLiteral("Shortcut")};
    writeShortcutPassword(ip, password);

    LOG_INFO() << "lnkName:" << linkName;
    // The password is not among the arguments, so it does not reach the log here.
    LOG_INFO() << "parameter:" << arguments.join(QLatin1Char(' '));
    LOG_INFO() << "AppPath:" << program;
    LOG_INFO() << "appDir:" << programDir;

    QDir().mkpath(desktop);
    return createShellLink(program, arguments, programDir, stem, kDescription, linkName);
}

bool createShellLink(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                     const QString &title, const QString &description, const QString &linkPath)
{
    plat::desktop::DesktopEntry entry;
    entry.name = title;
    entry.comment = description;
    entry.program = program;
    entry.arguments = arguments;
    entry.workingDirectory = workingDirectory;
    entry.icon = iconFile();
    QString error;
    if (!plat::desktop::writeDesktopEntry(linkPath, entry, &error)) {
        LOG_DEBUG() << "createShellLink" << error;
        return false;
    }
    return true;
}

QString readShortcutPath()
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    return settings.value(QLatin1String(kShortcutPathKey)).toString();
}

void writeShortcutPath(const QString &path)
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kShortcutPathKey), path);
}

QString readShortcutPassword(const QString &ip)
{
    QFile file(passwordFilePath());
    // An empty address must be turned away: a missing or unreadable record also yields an empty
    // "ip" and would compare equal to it.
    if (ip.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QString();
    const QJsonObject record = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    return record.value(QStringLiteral("ip")).toString() == ip ? record.value(QStringLiteral("password")).toString()
                                                                 : QString();
}
