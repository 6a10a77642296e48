#pragma once

#include <QSize>

// The size a w x h picture is encoded at under a pair of limits: unchanged
// while its area is within maxLongSide x maxShortSide, else scaled down,
// keeping the aspect ratio, to fit the limits turned to the picture's
// orientation (a square counts as portrait). Both sides are divided by the
// larger side ratio in single precision and truncated; no rounding to even.
QSize fitToLimits(int w, int h, int maxLongSide, int maxShortSide);

// Each side rounded up to an even number, as YUV 4:2:0 pictures need.
QSize roundedUpToEven(const QSize &size);
