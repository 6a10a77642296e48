#pragma once

#include <QImage>
#include <QPoint>
#include <QtGlobal>

namespace plat {

// The mouse pointer as the X server shows it (XFixes).
struct CursorImage {
    QImage image;     // QImage::Format_ARGB32, straight (not premultiplied) alpha
    QPoint pos;       // pointer position, relative to the primary monitor's top-left
    QPoint hot;       // hot spot inside the image
    bool visible = true;
    quint32 serial = 0; // changes whenever the shape changes
};

// Reads the pointer through the calling thread's connection. Pass the same
// CursorImage again: its image is only converted anew when the shape changed.
bool currentCursor(CursorImage *cursor);

// One pixel of the server's premultiplied ARGB as straight ARGB.
quint32 unpremultiplied(quint32 premultipliedArgb);

} // namespace plat
