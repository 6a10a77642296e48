/*
 * Picks the longer side of the primary screen, whatever its orientation.
 */
#include "widgetkit/getscreenlongside.h"

#include "widgetkit/screenprovider.h"

int getScreenLongSide()
{
    const QRect geometry = ScreenProvider::primaryGeometry();
    return geometry.width() > geometry.height() ? geometry.width() : geometry.height();
}
