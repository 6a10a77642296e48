/*
 * Draws a mouse pointer into 32-bit BGRA frames in place, clipped to the picture. One path takes a
 * pointer record in desktop coordinates and picks the pixel rule by shape type; the other takes an
 * ARGB image placed in frame coordinates. Both use the same straight-alpha blend. Nothing is kept
 * between calls.
 */
#include "engine/pointershape.h"

#include "core/logger.h"

#include <cstring>

namespace {

inline quint32 loadPixel(const uchar *p)
{
    quint32 v;
    memcpy(&v, p, 4);
    return v;
}

inline void storePixel(uchar *p, quint32 v)
{
    memcpy(p, &v, 4);
}

// One straight-alpha ARGB pixel over one BGRA pixel; the fourth byte is left alone.
inline void blend(uchar *d, quint32 argb)
{
    const quint32 a = argb >> 24;
    if (a == 0)
        return;
    const quint32 r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
    if (a == 255) {
        d[0] = uchar(b);
        d[1] = uchar(g);
        d[2] = uchar(r);
        return;
    }
    // Adding 127 rounds to the nearest value: alpha 128 with colour 200 over 100 gives 38427 /
    // 255, stored as 150. The sum peaks at 65152, so the result never exceeds 255.
    const quint32 na = 255 - a;
    d[0] = uchar((b * a + d[0] * na + 127) / 255);
    d[1] = uchar((g * a + d[1] * na + 127) / 255);
    d[2] = uchar((r * a + d[2] * na + 127) / 255);
}

} // namespace

bool acceptsPointerShape(int type, int width, int height)
{
    const bool knownType = type == PointerShapeMonochrome || type == PointerShapeColor || type == PointerShapeMaskedColor;
    return knownType && width <= 128 && height <= 128;
}

void drawPointerShape(uchar *pixels, const DesktopRect &area, const DesktopRect &dest, const dxgi_pointer_info &pointer)
{
    if (!pixels)
        return;
    if (area.width() == 0 || area.height() == 0 || dest.width() == 0 || dest.height() == 0) {
        LOG_DEBUG() << "Cursor param error!";
        return;
    }
    if (!pointer.visible)
        return;
    const int px = pointer.x - area.left;
    const int py = pointer.y - area.top;
    const int shapeHeight = pointer.type == PointerShapeMonochrome ? pointer.height / 2 : pointer.height;
    // The shape's rectangle clipped to the area, in shape coordinates.
    const int c0 = qMax(0, -px), r0 = qMax(0, -py);
    // At px 1910 in an area 1920 wide, a 32-pixel shape stops before column 10; at px -5 it starts
    // at column 5. When the shape lies wholly outside, the range is empty and the loops draw
    // nothing.
    const int c1 = qMin(pointer.width, area.width() - px);
    const int r1 = qMin(shapeHeight, area.height() - py);
    const int destWidth = dest.width();
    const uchar *shape = pointer.shapeBuffer.data();
    const size_t shapeSize = pointer.shapeBuffer.size();
    for (int r = r0; r < r1; ++r) {
        for (int c = c0; c < c1; ++c) {
            uchar *d = pixels + (qint64(py + r) * destWidth + px + c) * 4;
            switch (pointer.type) {
            case PointerShapeMonochrome: {
                const size_t andAt = size_t(pointer.pitch) * r + c / 8;
                const size_t xorAt = size_t(pointer.pitch) * (r + pointer.height / 2) + c / 8;
                // The XOR offset is the larger of the two, so this check covers both reads. The
                // break leaves only the switch: a pixel without shape data is skipped and the loop
                // goes on.
                if (xorAt >= shapeSize)
                    break;
                const uchar bit = uchar(0x80 >> (c % 8));
                const bool andBit = shape[andAt] & bit;
                const bool xorBit = shape[xorAt] & bit;
                const quint32 old = loadPixel(d);
                // AND and XOR bits 0,0 give black, 0,1 white, 1,0 keep the screen and 1,1 invert
                // it. Neither mask touches the top byte, so the frame's fourth byte survives.
                storePixel(d, (old & (andBit ? 0xFFFFFFFFu : 0xFF000000u)) ^ (xorBit ? 0x00FFFFFFu : 0u));
                break;
            }
            case PointerShapeMaskedColor: {
                const size_t at = size_t(pointer.pitch) * r + size_t(c) * 4;
                if (at + 4 > shapeSize)
                    break;
                const quint32 s = loadPixel(shape + at);
                storePixel(d, s < 0x01000000u ? s : ((s ^ loadPixel(d)) | 0xFF000000u));
                break;
            }
            case PointerShapeColor: {
                const size_t at = size_t(pointer.pitch) * r + size_t(c) * 4;
                if (at + 4 > shapeSize)
                    break;
                blend(d, loadPixel(shape + at));
                break;
            }
            default:
                return;
            }
        }
    }
}

void blendPointerImage(uchar *frame, int width, int height, const QImage &image, int x, int y)
{
    // The blend reads pixels as straight-alpha ARGB, so an image in another format, premultiplied
    // included, is not drawn.
    if (!frame || image.isNull() || image.format() != QImage::Format_ARGB32)
        return;
    const int c0 = qMax(0, -x), r0 = qMax(0, -y);
    const int c1 = qMin(image.width(), width - x);
    const int r1 = qMin(image.height(), height - y);
    for (int r = r0; r < r1; ++r) {
        const auto *src = reinterpret_cast<const quint32 *>(image.constScanLine(r));
        uchar *d = frame + (qint64(y + r) * width + x + c0) * 4;
        for (int c = c0; c < c1; ++c, d += 4)
            blend(d, src[c]);
    }
}
