/*
 * Cuts finished lines off a growing buffer and parses each one separately.
 */
#include "tests/support/jsonlines.h"

#include <QJsonDocument>

namespace testenv {

QList<QJsonObject> takeJsonLines(QByteArray &pending)
{
    QList<QJsonObject> objects;
    int nl;
    while ((nl = pending.indexOf('\n')) >= 0) {
        const QByteArray line = pending.left(nl);
        pending.remove(0, nl + 1);
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // Lines that are not objects, such as plain text or arrays, are dropped, already removed
        // from pending.
        if (doc.isObject())
            objects.append(doc.object());
    }
    return objects;
}

} // namespace testenv
