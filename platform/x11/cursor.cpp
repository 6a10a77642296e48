/*
 * Reads the pointer's image over the calling thread's X connection, and turns premultiplied pixels
 * back into plain ARGB.
 */
#include "platform/cursor.h"

#include "platform/x11/xconnection.h"

namespace plat {

quint32 unpremultiplied(quint32 argb)
{
    const quint32 a = argb >> 24;
    if (a == 0)
        return 0;
    if (a == 255)
        return argb;
    // Adding a / 2 rounds to nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128.
    auto un = [a](quint32 c) { return qMin<quint32>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((argb >> 16) & 0xff) << 16) | (un((argb >> 8) & 0xff) << 8) | un(argb & 0xff);
}

bool currentCursor(CursorImage *cursor)
{
    x11::Connection *c = x11::threadConnection();
    if (!c)
        return false;
    return x11::readCursor(c, x11::primaryOrigin(c), cursor);
}

} // namespace plat
