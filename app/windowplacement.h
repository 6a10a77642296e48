#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window opens on the primary screen: with R the screen's
// right edge (left + width - 1) and B its bottom edge (top + height - 1),
// x = (R - w) / 2 and y = (B - h + 150) / 2, rounded toward zero: centred
// horizontally and 75 pixels below the vertical centre.
QPoint mainWindowPosition(const QRect &screen, const QSize &window);
