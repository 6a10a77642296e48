#include "platform/securedesktop.h"

#include <QSharedMemory>

#include <cstring>

namespace plat {

SecureDesktopFrames::SecureDesktopFrames(const QString &flagKey, const QString &frameKey)
    : m_flagKey(flagKey), m_frameKey(frameKey)
{
}

bool SecureDesktopFrames::isShown() const
{
    QSharedMemory flag(m_flagKey);
    if (!flag.attach(QSharedMemory::ReadWrite))
        return false;
    bool shown = false;
    if (flag.size() >= int(sizeof(qint32)) && flag.lock()) {
        qint32 value = 0;
        std::memcpy(&value, flag.constData(), sizeof value);
        shown = value == 1;
        flag.unlock();
    }
    flag.detach();
    return shown;
}

bool SecureDesktopFrames::readFrame(uchar *dst, int byteCount) const
{
    if (!dst || byteCount <= 0)
        return false;
    QSharedMemory frame(m_frameKey);
    if (!frame.attach(QSharedMemory::ReadWrite))
        return false;
    bool copied = false;
    if (frame.size() >= int(sizeof(qint32)) && frame.lock()) {
        qint32 count = 0;
        std::memcpy(&count, frame.constData(), sizeof count);
        // The count is the publisher's word; the block's real size decides.
        if (count == byteCount && qint64(frame.size()) >= qint64(sizeof count) + count) {
            std::memcpy(dst, static_cast<const char *>(frame.constData()) + sizeof count, size_t(count));
            copied = true;
        }
        frame.unlock();
    }
    frame.detach();
    return copied;
}

} // namespace plat
