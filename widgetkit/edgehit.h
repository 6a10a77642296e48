#pragma once

#include <QPoint>
#include <QRect>

// Which borders of a window a cursor position is on. The left and top bands
// are width + 1 pixels inside the frame; the right and bottom bands are
// width pixels inside plus the first pixel outside.
struct EdgeHit {
    bool onEdges = false;
    bool onLeft = false;
    bool onRight = false;
    bool onTop = false;
    bool onBottom = false;
    bool onTopLeft = false;
    bool onBottomLeft = false;
    bool onTopRight = false;
    bool onBottomRight = false;

    void recalculate(const QPoint &globalPos, const QRect &frame, int edgeWidth);
    void clear() { *this = EdgeHit(); }
};
