#pragma once

#include <QString>
#include <QtGlobal>

namespace testenv {

// The colour (0xRRGGBB) of one pixel of a BGRA top-down frame.
inline quint32 pixelAt(const uchar *frame, int width, int x, int y)
{
    const uchar *p = frame + (size_t(y) * width + x) * 4;
    return (quint32(p[2]) << 16) | (quint32(p[1]) << 8) | p[0];
}

// The first pixel of a frame that differs from the expected picture
// (expected(x, y) gives 0xRRGGBB), as text; empty when every pixel matches.
template <typename Expected>
QString firstMismatch(const uchar *frame, int width, int height, Expected expected)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const quint32 got = pixelAt(frame, width, x, y), want = expected(x, y);
            if (got != want)
                return QStringLiteral("pixel (%1, %2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 6, 16, QLatin1Char('0'))
                    .arg(want, 6, 16, QLatin1Char('0'));
        }
    return QString();
}

} // namespace testenv
