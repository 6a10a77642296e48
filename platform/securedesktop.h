#pragma once

#include <QString>
#include <QtGlobal>

namespace plat {

// The secure-desktop picture published by another process in two
// shared-memory blocks (QSharedMemory keys): the flag block, whose first
// 32-bit integer is 1 while that desktop is shown, and the frame block: a
// 32-bit byte count followed by one BGRA frame of the screen. Linux has no
// secure desktop and nothing writes these blocks here; the reader stays so
// that the substitution keeps working for whatever publishes them. Both
// blocks come from outside the process: the frame is only copied when the
// block really holds the bytes it declares.
class SecureDesktopFrames {
public:
    explicit SecureDesktopFrames(const QString &flagKey = QStringLiteral("vexora_desktop_uac_visible"),
                                 const QString &frameKey = QStringLiteral("vexora_desktop_uac"));

    // True when the flag block can be attached and reads 1 (read under the
    // block's lock, then detached).
    bool isShown() const;

    // Copies the published frame into dst when its declared byte count is
    // exactly byteCount and the block is large enough to hold it.
    bool readFrame(uchar *dst, int byteCount) const;

private:
    QString m_flagKey;
    QString m_frameKey;
};

} // namespace plat
