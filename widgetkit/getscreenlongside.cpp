#include "widgetkit/getscreenlongside.h"

#include <QGuiApplication>
#include <QScreen>

int getScreenLongSide()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect geometry = screen->geometry();
    return geometry.width() > geometry.height() ? geometry.width() : geometry.height();
}
