#pragma once

#include "platform/window.h"

#include <QString>
#include <QtGlobal>

// Small building blocks of the casting engine: byte writers, a mask bit,
// screen checks and debug dumps.
namespace enginehelpers {

// Little-endian values into a byte buffer at an offset.
void writeLE16(uchar *buffer, int offset, quint16 value);
void writeLE32(uchar *buffer, int offset, quint32 value);
void writeLE64(uchar *buffer, int offset, quint64 value);
quint16 load16(const uchar *p);
void store16(uchar *p, quint16 value);

// Keeps the display and the system awake while on (a process-wide guard).
void setExecutionState(bool awake);
bool executionStateAwake();

// 255 for a set bit of a monochrome mask, 0 for a clear one (the other way
// round with invert); bits count from the most significant bit of the
// first byte.
uchar maskBit(const uchar *mask, int index, bool invert);

// The foreground window covers exactly the primary screen.
bool isForegroundFullScreen();
// The secure-desktop flag block reads 1.
bool isSecureDesktopShown();

// Stores a 32-bit top-down BGRA frame as "img/surf<n>.bmp" (n counting up
// per process) under folder; false (logged) when the file cannot be written.
bool writeBmpDump(const uchar *frame, int width, int height, const QString &folder = QStringLiteral("."));
// Appends encoded bytes to "dump.h264" under folder.
bool appendH264Dump(const uchar *data, int length, const QString &folder = QStringLiteral("."));

} // namespace enginehelpers
