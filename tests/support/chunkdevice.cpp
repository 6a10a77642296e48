/*
 * Chunks wait in a list and move, one per release, into a byte buffer that reads drain from the
 * front.
 */
#include "chunkdevice.h"

#include <algorithm>
#include <cstring>

ChunkDevice::ChunkDevice(const QList<QByteArray> &chunks) : m_pending(chunks)
{
    open(QIODevice::ReadOnly);
}

bool ChunkDevice::releaseNext()
{
    if (m_pending.isEmpty())
        return false;
    // The bytes must be in place before the signal, as a connected slot may read from inside it.
    m_released += m_pending.takeFirst();
    emit readyRead();
    return true;
}

qint64 ChunkDevice::bytesAvailable() const
{
    return m_released.size() + QIODevice::bytesAvailable();
}

qint64 ChunkDevice::readData(char *data, qint64 maxSize)
{
    const qint64 n = std::min<qint64>(maxSize, m_released.size());
    if (n <= 0)
        return 0;
    std::memcpy(data, m_released.constData(), size_t(n));
    m_released.remove(0, int(n));
    return n;
}
