#pragma once

// What the fuzz targets share: how an input is cut into the chunks a socket
// would deliver, and a message handler that keeps Qt's output quiet.
//
// Input of a "chunked" target: the low three bits of the first byte give how
// many chunk sizes follow (0 to 7); each of those bytes plus one is a chunk
// size. The rest is the message, cut into chunks that cycle through those
// sizes (one chunk when there are none).

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

struct Chunked {
    QByteArray message;
    QList<QByteArray> chunks;
};

inline Chunked chunked(const uint8_t *data, size_t size)
{
    Chunked out;
    if (size == 0)
        return out;
    const size_t count = std::min<size_t>(data[0] & 7, size - 1);
    std::vector<int> sizes;
    for (size_t i = 1; i <= count; ++i)
        sizes.push_back(data[i] + 1);
    out.message = QByteArray(reinterpret_cast<const char *>(data + 1 + count), int(size - 1 - count));
    if (sizes.empty()) {
        out.chunks << out.message;
        return out;
    }
    size_t next = 0;
    for (int pos = 0; pos < out.message.size(); next = (next + 1) % sizes.size()) {
        out.chunks << out.message.mid(pos, sizes[next]);
        pos += sizes[next];
    }
    return out;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(size));
}

} // namespace fuzzing
