#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace testenv {

// Takes every complete line off the front of pending (the output a child
// process has written so far) and returns those that are JSON objects; an
// unfinished last line stays in pending for the next read.
QList<QJsonObject> takeJsonLines(QByteArray &pending);

} // namespace testenv
