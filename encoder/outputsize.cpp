/*
 * Computes picture sizes for the encoder from plain numbers, without shared state.
 */
#include "encoder/outputsize.h"

QSize fitToLimits(int w, int h, int maxLongSide, int maxShortSide)
{
    // Only the area counts: under 1920 x 1080, a 2000 x 1000 picture stays unchanged although it
    // is wider than the long limit.
    if (qint64(w) * h <= qint64(maxLongSide) * maxShortSide)
        return QSize(w, h);
    float rw, rh;
    if (w > h) {
        rw = float(w) / float(maxLongSide);
        rh = float(h) / float(maxShortSide);
    } else {
        rw = float(w) / float(maxShortSide);
        rh = float(h) / float(maxLongSide);
    }
    const float r = rw > rh ? rw : rh;
    return QSize(int(float(w) / r), int(float(h) / r));
}

QSize roundedUpToEven(const QSize &size)
{
    return QSize((size.width() + 1) & ~1, (size.height() + 1) & ~1);
}
