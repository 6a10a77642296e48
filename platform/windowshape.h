#pragma once

#include "platform/window.h"

#include <QObject>
#include <QRect>
#include <QVector>

#include <memory>

namespace plat {

// The shapes of this program's own top-level windows (the X Shape
// extension) and whether a compositing manager draws the screen.
//
// A window with a see-through background shows what lies below it only
// where a compositing manager blends it; without one, its transparent
// pixels show as black. Two shapes stand in for what the compositor does:
// the input shape (clicks outside it go to the window below) and the
// bounding shape (the window is drawn only inside it).
//
// The shape calls go through the application's own X connection, in order
// with its requests, so they may be made as soon as the window has its id
// (before it is mapped). GUI thread only.

enum class ShapeKind { Input, Bounding };

// True when the X server has Shape 1.1 or later (input shapes).
bool hasWindowShapes();

// Sets a shape of the window to these rectangles, in window coordinates.
// An empty list sets an empty shape (an input shape that takes nothing,
// a bounding shape that shows nothing). False without the extension or
// for a window that does not exist.
bool setWindowShape(WindowHandle window, ShapeKind kind, const QVector<QRect> &rects);

// Gives the window its default shape back: the whole window for the
// bounding shape, the bounding shape for the input shape.
bool clearWindowShape(WindowHandle window, ShapeKind kind);

// The window's current shape, as the server has it (what a test checks).
QVector<QRect> windowShape(WindowHandle window, ShapeKind kind);

// Whether a compositing manager runs on the default screen: the selection
// _NET_WM_CM_S<screen> has an owner.
bool compositorRunning();

// Tells when a compositing manager starts or stops: watches the owner of
// that selection (XFixes selection events) on a connection of its own,
// read on the thread that created the object, through its event loop.
class CompositorWatch : public QObject {
    Q_OBJECT
public:
    explicit CompositorWatch(QObject *parent = nullptr);
    ~CompositorWatch() override;

    // False without an X server or XFixes: then running() stays false.
    bool isWatching() const;
    bool running() const;

signals:
    void runningChanged(bool running);

private:
    void readEvents();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
