#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>

// A sequential read-only device that stands in for a socket: it holds a list
// of chunks and makes the next one readable only when releaseNext() is
// called, the way bytes arrive on a TCP socket in segments.
class ChunkDevice : public QIODevice {
public:
    explicit ChunkDevice(const QList<QByteArray> &chunks = {});

    void append(const QByteArray &chunk) { m_pending.append(chunk); }
    // Makes the next chunk readable and emits readyRead(); false when no
    // chunk is left.
    bool releaseNext();
    int pendingChunks() const { return m_pending.size(); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QList<QByteArray> m_pending;
    QByteArray m_released;
};
