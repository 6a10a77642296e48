/*
 * Small sysfs and procfs reads in which failure gives an empty result.
 */
#include "platform/linux/sysfiles.h"

#include <QDir>
#include <QFile>

namespace plat::linux_files {

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

QString linkTargetName(const QString &path)
{
    const QString target = QFile::symLinkTarget(path);
    // QDir takes an empty path as the current directory, so a missing link is answered first.
    return target.isEmpty() ? QString() : QDir(target).dirName();
}

} // namespace plat::linux_files
