/*
 * Places the main window: 800x600 on a 1920x1080 screen at the origin gives (559, 314).
 */
#include "app/windowplacement.h"

QPoint mainWindowPosition(const QRect &screen, const QSize &window)
{
    const int right = screen.left() + screen.width() - 1;
    const int bottom = screen.top() + screen.height() - 1;
    return QPoint((right - window.width()) / 2, (bottom - window.height() + 150) / 2);
}
