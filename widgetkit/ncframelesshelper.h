#pragma once

#include <QObject>

class QWidget;
struct FramelessSettings;

// Gives frameless top-level windows what the system frame would: moving by
// dragging with the left button, and resizing by dragging a border or a
// corner, with the matching cursor while the mouse is over a border.
// Optionally a move or a resize is previewed with a rubber band and applied
// when the button is released. The helper only filters the watched windows'
// events and never consumes one.
class NcFramelessHelper : public QObject {
public:
    explicit NcFramelessHelper(QObject *parent = nullptr);
    ~NcFramelessHelper() override;

    void watch(QWidget *widget);
    void unwatch(QWidget *widget);
    bool isWatched(QWidget *widget) const;

    void setMoveEnabled(bool enabled);
    bool moveEnabled() const;
    void setResizeEnabled(bool enabled);
    bool resizeEnabled() const;
    void setMoveBand(bool enabled);
    bool moveBand() const;
    void setResizeBand(bool enabled);
    bool resizeBand() const;

    // Border width in pixels, shared by all helpers (8 at start). A negative
    // width is ignored.
    static void setEdgeWidth(int width);
    static int edgeWidth();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void updateBands();

    FramelessSettings *d;
};
