/*
 * Tests a point against a band along each frame side, then combines the sides into corners.
 */
#include "widgetkit/edgehit.h"

void EdgeHit::recalculate(const QPoint &pos, const QRect &frame, int w)
{
    const int x = pos.x();
    const int y = pos.y();
    onLeft = frame.left() <= x && x <= frame.left() + w;
    // right() is the last pixel inside: for x from 0 to 99 and w 4, the band is 96 to 100.
    onRight = frame.right() - w + 1 <= x && x <= frame.right() + 1;
    onTop = frame.top() <= y && y <= frame.top() + w;
    onBottom = frame.bottom() - w + 1 <= y && y <= frame.bottom() + 1;
    onTopLeft = onTop && onLeft;
    onBottomLeft = onBottom && onLeft;
    onTopRight = onTop && onRight;
    onBottomRight = onBottom && onRight;
    onEdges = onLeft || onRight || onTop || onBottom;
}
