/*
 * Examines raw H.264 files with the ffprobe and ffmpeg command-line tools, blocking for up to a
 * minute per call, to obtain the size of each decoded frame or the last picture.
 */
#include "videoprobe.h"

#include <QProcess>
#include <QTemporaryDir>

namespace testenv {

ProbedVideo probeH264(const QString &file)
{
    ProbedVideo result;
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                        QStringLiteral("h264"), QStringLiteral("-show_entries"),
                                        QStringLiteral("frame=width,height"), QStringLiteral("-of"),
                                        QStringLiteral("csv=p=0"), file});
    // Also false when ffprobe could not be started, so a missing program ends up here as well.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        result.error = QStringLiteral("ffprobe did not finish");
        return result;
    }
    result.error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(',');
        // "1280,720" becomes one frame size; the empty piece after the last newline has a single
        // part and is skipped.
        if (parts.size() >= 2)
            result.frames.append(QSize(parts.at(0).toInt(), parts.at(1).toInt()));
    }
    // Depends on the exit alone: error may hold decoder messages, or frames be empty, while ok is
    // true.
    result.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return result;
}

QImage lastH264Frame(const QString &file)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("last.png"));
    QProcess p;
    // With "-update 1" each decoded frame overwrites the same picture, so the last one remains.
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                       QStringLiteral("h264"), QStringLiteral("-i"), file, QStringLiteral("-update"),
                                       QStringLiteral("1"), QStringLiteral("-y"), png});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return QImage();
    }
    // The image is loaded before dir deletes the folder, and is null if no picture was written.
    return QImage(png);
}

} // namespace testenv
