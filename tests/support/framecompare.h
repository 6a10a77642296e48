#pragma once

#include <QString>
#include <QtGlobal>

namespace testenv {

// The colour (0xRRGGBB) of one pixel of a BGRA top-down frame whose rows
// are pitch bytes apart.
inline quint32 pixelAtPitch(const uchar *frame, int pitch, int x, int y)
{
    const uchar *p = frame + size_t(y) * pitch + size_t(x) * 4;
    return (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}

// The same for a frame whose rows are exactly width pixels long.
inline quint32 pixelAt(const uchar *frame, int width, int x, int y)
{
    return pixelAtPitch(frame, width * 4, x, y);
}

// The first pixel of a frame (rows pitch bytes apart) that differs from the
// expected picture (expected(x, y) gives 0xRRGGBB), as text; empty when
// every pixel matches.
template <typename Expected>
QString firstMismatch(const uchar *frame, int width, int height, int pitch, Expected expected)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const quint32 got = pixelAtPitch(frame, pitch, x, y), want = expected(x, y);
            if (got != want)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 6, 16, QLatin1Char('0'))
                    .arg(want, 6, 16, QLatin1Char('0'));
        }
    return QString();
}

// The same for a frame whose rows are exactly width pixels long.
template <typename Expected>
QString firstMismatch(const uchar *frame, int width, int height, Expected expected)
{
    return firstMismatch(frame, width, height, width * 4, expected);
}

} // namespace testenv
