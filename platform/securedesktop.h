#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace plat {

// The secure-desktop picture published by another process in two blocks:
// the flag block, whose first 32-bit integer is 1 while that desktop is
// shown, and the frame block: a 32-bit byte count followed by one BGRA frame
// of the screen. Linux has no secure desktop and nothing writes these blocks
// here; the reader stays so that the substitution keeps working for whatever
// publishes them.
//
// Each block is the file "<key>.block" in the per-user instance folder
// (plat::instanceDir, mode 0700), read under a shared flock while the
// publisher writes under an exclusive one. A block is only read when it is a
// regular file of this user that nobody else may write, so another local
// user can never place the picture that is cast. The frame is only copied
// when the block really holds the bytes it declares.
class SecureDesktopFrames {
public:
    explicit SecureDesktopFrames(const QString &flagKey = QStringLiteral("vexora_desktop_uac_visible"),
                                 const QString &frameKey = QStringLiteral("vexora_desktop_uac"));

    // True when the flag block can be read and reads 1.
    bool isShown() const;

    // Copies the published frame into dst when its declared byte count is
    // exactly byteCount and the block is large enough to hold it.
    bool readFrame(uchar *dst, int byteCount) const;

    // For a publisher (and tests): replaces the block of key with data,
    // owner-only, under the block's exclusive lock. removeBlock deletes it.
    static bool writeBlock(const QString &key, const QByteArray &data);
    static void removeBlock(const QString &key);
    // "<instance folder>/<key>.block", or empty without an instance folder.
    static QString blockPath(const QString &key);

private:
    QString m_flagKey;
    QString m_frameKey;
};

} // namespace plat
