#pragma once

// Drawing the mouse pointer into frames: the plain alpha-blended pointer of
// the screen grabber, and the pointer record of the duplication grabber with
// its three shape types.

#include <QImage>
#include <QtGlobal>

#include <vector>

// A rectangle in desktop coordinates (relative to the primary monitor's
// top-left), right and bottom exclusive.
struct DesktopRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const DesktopRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const DesktopRect &o) const { return !(*this == o); }
};

// Pointer shape types.
enum : int {
    PointerShapeMonochrome = 1, // AND mask rows, then XOR mask rows, 1 bit per pixel
    PointerShapeColor = 2,      // 32-bit ARGB, straight alpha
    PointerShapeMaskedColor = 4 // 32-bit; top byte 0: replace, else XOR
};

// The last pointer shape received, with the pointer's position (the shape's
// top-left corner, desktop coordinates) and visibility.
struct dxgi_pointer_info {
    std::vector<uchar> shapeBuffer;
    int type = 0;
    int width = 0;
    int height = 0; // for a monochrome shape: both masks
    int pitch = 0;  // bytes per row
    int hotX = 0;
    int hotY = 0;
    int x = 0;
    int y = 0;
    bool visible = false;
};

// True when a shape is kept: a known type, at most 128 x 128.
bool acceptsPointerShape(int type, int width, int height);

// Draws the pointer into pixels whose picture covers area (desktop
// coordinates), with rows of dest.width() pixels. The shape is clipped to
// the area; nothing is drawn for an invisible pointer, and an area or
// destination of zero width or height draws nothing (and logs).
void drawPointerShape(uchar *pixels, const DesktopRect &area, const DesktopRect &dest, const dxgi_pointer_info &pointer);

// Alpha-blends a straight-alpha ARGB image into a BGRA frame of width x
// height with the image's top-left at (x, y), clipped to the frame.
void blendPointerImage(uchar *frame, int width, int height, const QImage &image, int x, int y);
