#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace testenv {

// Paints known pictures on the test X server through a connection of its
// own, moves the pointer with XTest and sets the pointer shape, so tests can
// compare captured pixels exactly. Coordinates are root-window coordinates.
class XPainter {
public:
    // Connects to DISPLAY (or to the given display name).
    explicit XPainter(const QString &display = QString());
    ~XPainter();
    XPainter(const XPainter &) = delete;
    XPainter &operator=(const XPainter &) = delete;

    bool isOpen() const;
    QSize screenSize() const;

    // The picture: a colour (0x00RRGGBB) for every pixel position; seed
    // tells pictures apart. Windows and the root tile it from their own
    // top-left corner.
    static quint32 pattern(int x, int y, int seed);

    // The root window shows the pattern (as its background).
    void paintRoot(int seed);
    // The root window shows one colour.
    void fillRoot(quint32 rgb);
    // Fills a rectangle of the root window with one colour (drawn, not background).
    void fillRootRect(const QRect &rect, quint32 rgb);

    // A mapped window whose background is the pattern; returns its id. A
    // top-level one (no window manager involved) unless a parent is given
    // (geom is then relative to the parent, like a client in a WM frame).
    quint64 createWindow(const QRect &geom, int seed, quint64 parent = 0);
    // The same with one colour.
    quint64 createSolidWindow(const QRect &geom, quint32 rgb, quint64 parent = 0);
    // An application window of one colour for a window manager to manage
    // (not override-redirect), named title (_NET_WM_NAME) and asking for
    // geom; returns its id once mapped.
    quint64 createAppWindow(const QRect &geom, quint32 rgb, const QString &title);
    void destroyWindow(quint64 window);
    void raiseWindow(quint64 window);
    void unmapWindow(quint64 window);
    void moveResizeWindow(quint64 window, const QRect &geom);
    // Sets a 32-bit property of a window (a list of values of the given type).
    void setCardinals(quint64 window, const char *property, const char *type, const quint64 *values, int count);

    // Moves the pointer with XTest and waits until the server reports it there.
    bool movePointer(const QPoint &pos);

    // Gives the root window (and so every window that does not set its own) a
    // size x size pointer: the left half leftRgb, the right half rightRgb,
    // opaque, with the given hot spot. Waits until the server shows it.
    bool setRootCursor(int size, quint32 leftRgb, quint32 rightRgb, const QPoint &hot);

    void sync();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testenv
