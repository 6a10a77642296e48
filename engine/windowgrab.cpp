#include "engine/windowgrab.h"

#include "engine/pointershape.h"
#include "platform/cursor.h"
#include "platform/screen.h"
#include "platform/screencapture.h"
#include "platform/windowcapture.h"

#include <cstring>

WindowGrabberRecord::~WindowGrabberRecord() = default;

WindowGrabberRecord *createWindowGrabber(plat::WindowHandle window)
{
    const QRect client = plat::clientRect(window);
    if (client.isEmpty())
        return nullptr;
    auto *g = new WindowGrabberRecord;
    g->window = window;
    g->width = client.width();
    g->height = client.height();
    g->pixels.assign(size_t(g->width) * size_t(g->height) * 4, 0);
    if (window == plat::desktopWindow())
        g->screen = std::make_unique<plat::ScreenGrabber>(QRect(0, 0, g->width, g->height));
    return g;
}

uchar *grabWindow(WindowGrabberRecord *g)
{
    if (!g)
        return nullptr;
    QPoint origin;
    if (g->screen) {
        if (!g->screen->grab())
            return nullptr;
        std::memcpy(g->pixels.data(), g->screen->data(), g->pixels.size());
    } else {
        if (!plat::copyWindowPixels(g->window, g->pixels.data(), g->width, g->height))
            return nullptr;
        origin = plat::windowRect(g->window).topLeft();
    }
    if (g->drawCursor) {
        plat::CursorImage cursor;
        if (plat::currentCursor(&cursor)) {
            const QPoint at = cursor.pos - origin;
            if (at.x() >= 0 && at.y() >= 0)
                blendPointerImage(g->pixels.data(), g->width, g->height, cursor.image, at.x(), at.y());
        }
    }
    return g->pixels.data();
}

void releaseWindowGrabber(WindowGrabberRecord *g)
{
    delete g;
}
