#pragma once

#include <QDir>
#include <QImage>
#include <QString>

namespace testenv {

// Saves a picture of a window for a person to look at, when the variable
// TAVELO_SCREENSHOTS names a folder; otherwise does nothing.
inline void keepScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVELO_SCREENSHOTS");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace testenv
