/*
 * Gathers small helpers for little-endian bytes, mask bits, full-screen checks and debug dumps,
 * plus one awake guard shared by the whole process. setExecutionState() creates or drops that
 * guard and executionStateAwake() reports it, both under the same mutex.
 */
#include "engine/enginehelpers.h"

#include "core/logger.h"
#include "platform/power.h"
#include "platform/screen.h"
#include "platform/securedesktop.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMutex>

#include <atomic>
#include <memory>

namespace enginehelpers {

void writeLE16(uchar *buffer, int offset, quint16 value)
{
    store16(buffer + offset, value);
}

// Shifting makes the result independent of the host's byte order: 0x11223344 is stored as 44 33 22
// 11.
void writeLE32(uchar *buffer, int offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        buffer[offset + i] = uchar(value >> (8 * i));
}

void writeLE64(uchar *buffer, int offset, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        buffer[offset + i] = uchar(value >> (8 * i));
}

quint16 load16(const uchar *p)
{
    return quint16(p[0] | (p[1] << 8));
}

void store16(uchar *p, quint16 value)
{
    p[0] = uchar(value);
    p[1] = uchar(value >> 8);
}

namespace {
QMutex awakeMutex;
std::unique_ptr<plat::power::AwakeGuard> awakeGuard;
} // namespace

// Calls are not counted: a repeated true keeps the existing guard, and a single false releases it.
void setExecutionState(bool awake)
{
    QMutexLocker lock(&awakeMutex);
    if (awake && !awakeGuard)
        awakeGuard = std::make_unique<plat::power::AwakeGuard>();
    else if (!awake)
        awakeGuard.reset();
}

bool executionStateAwake()
{
    QMutexLocker lock(&awakeMutex);
    return awakeGuard != nullptr;
}

// Bits count from the top of each byte: index 10 tests byte 1 with 0x80 >> 2, which is 0x20. A set
// bit gives 255, or 0 with invert.
uchar maskBit(const uchar *mask, int index, bool invert)
{
    const bool set = mask[index / 8] & (0x80 >> (index % 8));
    return set != invert ? 255 : 0;
}

bool isForegroundFullScreen()
{
    const plat::WindowHandle window = plat::foregroundWindow();
    return window && plat::windowRect(window) == plat::primaryRect();
}

bool isSecureDesktopShown()
{
    return plat::SecureDesktopFrames().isShown();
}

bool writeBmpDump(const uchar *frame, int width, int height, const QString &folder)
{
    // Atomic, so simultaneous calls get different file numbers. It starts at 0 in each run, and
    // Truncate then replaces older dumps.
    static std::atomic<int> counter{0};
    if (!frame || width <= 0 || height <= 0)
        return false;
    QDir(folder).mkpath(QStringLiteral("img"));
    QFile file(QStringLiteral("%1/img/surf%2.bmp").arg(folder).arg(counter++));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Debug code on a worker thread: logged, never shown.
        LOG_WARN() << "open file failed" << file.fileName();
        return false;
    }
    // A size in bytes: 2 by 2 gives 16, and a file of 14 + 40 + 16 = 70. Rows of 32-bit pixels
    // need no padding, so the frame is written in one piece.
    const quint32 pixels = quint32(width) * quint32(height) * 4;
    QDataStream s(&file);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("BM", 2);
    s << quint32(14 + 40 + pixels) << quint32(0) << quint32(14 + 40);
    // BITMAPINFOHEADER: a negative height means rows top-down.
    s << quint32(40) << qint32(width) << qint32(-height) << quint16(1) << quint16(32) << quint32(0) << pixels
      << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    s.writeRawData(reinterpret_cast<const char *>(frame), int(pixels));
    return s.status() == QDataStream::Ok;
}

bool appendH264Dump(const uchar *data, int length, const QString &folder)
{
    QFile file(folder + QStringLiteral("/dump.h264"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A partial write counts as failure, though the bytes already written stay in the file.
    return file.write(reinterpret_cast<const char *>(data), length) == length;
}

} // namespace enginehelpers
