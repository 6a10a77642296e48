#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace testenv {

// An Annex-B H.264 file as an outside decoder (ffprobe) sees it.
struct ProbedVideo {
    bool ok = false;
    QString error;       // what ffprobe said on its error output
    QList<QSize> frames; // the size of every decoded picture, in order
};
ProbedVideo probeH264(const QString &file);

// The last picture of an H.264 file decoded by ffmpeg; null on failure.
QImage lastH264Frame(const QString &file);

} // namespace testenv
