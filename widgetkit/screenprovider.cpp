/*
 * Answers questions about screen sizes from Qt or from an installed replacement. The static
 * helpers go through current() at each call, so installing another provider changes the sizes and
 * factors read afterwards. List position and screen number follow one scheme: the primary screen
 * is 0 and the others count up from 1 in Qt's order.
 */
#include "widgetkit/screenprovider.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {
const ScreenProvider *g_installed = nullptr;
}

ScreenProvider::~ScreenProvider() = default;

QList<QRect> ScreenProvider::screenGeometries() const
{
    QList<QRect> result;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        result.append(primary->geometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            result.append(screen->geometry());
    }
    return result;
}

int ScreenProvider::screenNumber(const QWidget *widget) const
{
    if (!widget)
        return -1;
    QScreen *screen = widget->screen();
    if (!screen)
        return -1;
    if (screen == QGuiApplication::primaryScreen())
        return 0;
    int number = 1;
    for (QScreen *other : QGuiApplication::screens()) {
        if (other == QGuiApplication::primaryScreen())
            continue;
        if (other == screen)
            return number;
        ++number;
    }
    return -1;
}

const ScreenProvider &ScreenProvider::current()
{
    // Built on first use and kept until the program ends. An installed provider is held only as a
    // pointer, so it must outlive its use here.
    static const ScreenProvider qtScreens;
    return g_installed ? *g_installed : qtScreens;
}

void ScreenProvider::install(const ScreenProvider *provider)
{
    g_installed = provider;
}

QRect ScreenProvider::primaryGeometry()
{
    const QList<QRect> screens = current().screenGeometries();
    return screens.isEmpty() ? QRect() : screens.first();
}

QRect ScreenProvider::geometry(int screen)
{
    const QList<QRect> screens = current().screenGeometries();
    if (screen >= 0 && screen < screens.size())
        return screens.at(screen);
    return screens.isEmpty() ? QRect() : screens.first();
}

float ScreenProvider::referenceWidth()
{
    const QRect primary = primaryGeometry();
    return primary.width() < primary.height() ? 1080.0f : 1920.0f;
}

float ScreenProvider::referenceHeight()
{
    const QRect primary = primaryGeometry();
    return primary.width() < primary.height() ? 1920.0f : 1080.0f;
}

float ScreenProvider::screenFactor()
{
    // A 2560x1440 primary gives 2560 / 1920 = 1.33, a 1080x1920 one 1080 / 1080 = 1. With no
    // screen the width is 0, and so is the factor.
    return float(primaryGeometry().width()) / referenceWidth();
}
