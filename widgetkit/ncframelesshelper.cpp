/*
 * Lets frameless windows be dragged and resized with the mouse by listening in on their events.
 * The event filter passes five kinds of mouse and hover event to the WatchedWidget kept for that
 * window, which remembers where the press landed and then moves or resizes the window or changes
 * its cursor. The windows of one helper read the same FramelessSettings, so a switch takes effect
 * without touching them one by one, while the edge width is shared by the whole process. Positions
 * are compared in global coordinates, because the window itself shifts under the pointer during a
 * drag.
 */
#include "widgetkit/ncframelesshelper.h"

#include "widgetkit/edgehit.h"

#include <QHash>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <QWidget>

#include <memory>

namespace {
int g_edgeWidth = 8;
}

class WatchedWidget;

struct FramelessSettings {
    // Keyed by the window's address. The helper owns the values and deletes them on unwatch(), on
    // the window's destruction or in its own destructor.
    QHash<QObject *, WatchedWidget *> watched;
    bool moveEnabled = true;
    bool resizeEnabled = true;
    bool resizeBand = false;
    bool moveBand = false;
};

// The helper's state for one window.
class WatchedWidget {
public:
    WatchedWidget(FramelessSettings *settings, QWidget *widget);
    ~WatchedWidget();

    void handle(QEvent *e);
    void updateBand();
    // The window is being destroyed: leave it alone from now on.
    void forget() { widget = nullptr; }

private:
    void resizeTo(const QPoint &global);
    void updateCursor(const QPoint &global);
    void restoreCursor();

    FramelessSettings *settings;
    // Present only while at least one of the two band modes is on. It has no parent widget, so its
    // geometry is in screen coordinates like that of the window it stands for.
    std::unique_ptr<QRubberBand> band;
    bool leftPressed = false;
    QPointer<QWidget> widget;
    QPoint dragOffset;
    // Worked out at the press and kept for the whole drag, so the grabbed border stays the same
    // however far the pointer strays from it.
    EdgeHit pressHit;
    EdgeHit hoverHit;
    bool cursorChanged = false;
};

WatchedWidget::WatchedWidget(FramelessSettings *s, QWidget *w) : settings(s), widget(w)
{
    // Without tracking, Qt sends mouse moves only while a button is down, and without the hover
    // attribute it sends no HoverMove; the cursor could then not follow the borders.
    widget->setAttribute(Qt::WA_MouseTracking);
    widget->setAttribute(Qt::WA_Hover);
    updateBand();
}

WatchedWidget::~WatchedWidget()
{
    if (widget) {
        widget->setAttribute(Qt::WA_MouseTracking, false);
        widget->setAttribute(Qt::WA_Hover, false);
    }
}

void WatchedWidget::updateBand()
{
    if (!settings->moveBand && !settings->resizeBand)
        band.reset();
    else if (!band)
        band = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
}

void WatchedWidget::restoreCursor()
{
    widget->unsetCursor();
}

void WatchedWidget::handle(QEvent *e)
{
    if (!widget)
        return;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() != Qt::LeftButton)
            return;
        leftPressed = true;
        const QRect frame = widget->frameGeometry();
        pressHit.recalculate(me->globalPos(), frame, NcFramelessHelper::edgeWidth());
        // The distance from the window's corner to the pointer stays constant while moving: a
        // press at (130, 215) on a window at (100, 200) gives (30, 15), so a pointer at (180, 265)
        // puts the corner at (150, 250).
        dragOffset = me->globalPos() - frame.topLeft();
        if (band && ((pressHit.onEdges && settings->resizeBand) || (!pressHit.onEdges && settings->moveBand))) {
            band->setGeometry(frame);
            band->show();
        }
        return;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() != Qt::LeftButton)
            return;
        leftPressed = false;
        pressHit.clear();
        // A visible band means that a preview was in progress; the window takes its final place
        // only here.
        if (band && band->isVisible()) {
            band->hide();
            widget->setGeometry(band->geometry());
        }
        return;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(e);
        if (leftPressed) {
            // With resizing switched off, a drag that began on a border moves the window instead.
            if (settings->resizeEnabled && pressHit.onEdges) {
                resizeTo(me->globalPos());
            } else if (settings->moveEnabled) {
                const QPoint topLeft = me->globalPos() - dragOffset;
                if (settings->moveBand && band)
                    band->move(topLeft);
                else
                    widget->move(topLeft);
            }
        } else if (settings->resizeEnabled) {
            updateCursor(me->globalPos());
        }
        return;
    }
    case QEvent::HoverMove:
        if (settings->resizeEnabled)
            updateCursor(widget->mapToGlobal(static_cast<QHoverEvent *>(e)->pos()));
        return;
    case QEvent::Leave:
        if (!leftPressed)
            restoreCursor();
        leftPressed = false;
        return;
    default:
        return;
    }
}

void WatchedWidget::resizeTo(const QPoint &global)
{
    const bool useBand = settings->resizeBand && band;
    // Each step starts from the geometry the previous one left, and only the grabbed sides are
    // replaced by the pointer's position.
    const QRect old = useBand ? band->frameGeometry() : widget->frameGeometry();
    int left = old.left(), top = old.top(), right = old.right(), bottom = old.bottom();
    const int x = global.x(), y = global.y();

    if (pressHit.onTopLeft) {
        left = x;
        top = y;
    } else if (pressHit.onBottomLeft) {
        left = x;
        bottom = y;
    } else if (pressHit.onTopRight) {
        right = x;
        top = y;
    } else if (pressHit.onBottomRight) {
        right = x;
        bottom = y;
    } else if (pressHit.onLeft) {
        left = x;
    } else if (pressHit.onRight) {
        right = x;
    } else if (pressHit.onTop) {
        top = y;
    } else if (pressHit.onBottom) {
        bottom = y;
    }
    // A pointer dragged past the opposite side would turn the rectangle inside out; such a step is
    // dropped and the last geometry stays.
    if (right < left || bottom < top)
        return;

    // Never below the window's minimum size: the side that moved goes back.
    if (right - left + 1 < widget->minimumWidth()) {
        // An unchanged left means that the right side was dragged. Example: the window spans 100
        // to 499 with a minimum width of 300; dragging the left border to 250 leaves 499 - 250 + 1
        // = 250 pixels, so left returns to 100.
        if (left == old.left())
            right = old.right();
        else
            left = old.left();
    }
    if (bottom - top + 1 < widget->minimumHeight()) {
        if (top == old.top())
            bottom = old.bottom();
        else
            top = old.top();
    }
    const QRect target(QPoint(left, top), QPoint(right, bottom));
    if (useBand)
        band->setGeometry(target);
    else
        widget->setGeometry(target);
}

void WatchedWidget::updateCursor(const QPoint &global)
{
    // A window that fills the screen offers no border to drag, so a resize cursor set earlier is
    // taken back.
    if (widget->isFullScreen() || widget->isMaximized()) {
        if (cursorChanged) {
            restoreCursor();
            cursorChanged = false;
        }
        return;
    }
    hoverHit.recalculate(global, widget->frameGeometry(), NcFramelessHelper::edgeWidth());
    if (hoverHit.onTopLeft || hoverHit.onBottomRight) {
        widget->setCursor(Qt::SizeFDiagCursor);
        cursorChanged = true;
    } else if (hoverHit.onTopRight || hoverHit.onBottomLeft) {
        widget->setCursor(Qt::SizeBDiagCursor);
        cursorChanged = true;
    } else if (hoverHit.onLeft || hoverHit.onRight) {
        widget->setCursor(Qt::SizeHorCursor);
        cursorChanged = true;
    } else if (hoverHit.onTop || hoverHit.onBottom) {
        widget->setCursor(Qt::SizeVerCursor);
        cursorChanged = true;
    } else if (cursorChanged) {
        restoreCursor();
        cursorChanged = false;
    }
}

NcFramelessHelper::NcFramelessHelper(QObject *parent) : QObject(parent), d(new FramelessSettings) {}

NcFramelessHelper::~NcFramelessHelper()
{
    for (WatchedWidget *watched : qAsConst(d->watched))
        delete watched;
    delete d;
}

void NcFramelessHelper::watch(QWidget *widget)
{
    if (!widget || d->watched.contains(widget))
        return;
    d->watched.insert(widget, new WatchedWidget(d, widget));
    widget->installEventFilter(this);
    // A window destroyed while watched is forgotten, so the helper never
    // touches it again.
    connect(widget, &QObject::destroyed, this, [this](QObject *gone) {
        // By the time this signal arrives only the QObject part is left, so the pointer serves as
        // a lookup key and nothing more.
        if (WatchedWidget *watched = d->watched.take(gone)) {
            watched->forget();
            delete watched;
        }
    });
}

void NcFramelessHelper::unwatch(QWidget *widget)
{
    if (!widget || !d->watched.contains(widget))
        return;
    WatchedWidget *watched = d->watched.take(widget);
    widget->removeEventFilter(this);
    // Without this, watching the same window again later would leave two connections for its
    // destruction.
    disconnect(widget, &QObject::destroyed, this, nullptr);
    delete watched;
}

bool NcFramelessHelper::isWatched(QWidget *widget) const
{
    return d->watched.contains(widget);
}

void NcFramelessHelper::setMoveEnabled(bool enabled) { d->moveEnabled = enabled; }
bool NcFramelessHelper::moveEnabled() const { return d->moveEnabled; }
void NcFramelessHelper::setResizeEnabled(bool enabled) { d->resizeEnabled = enabled; }
bool NcFramelessHelper::resizeEnabled() const { return d->resizeEnabled; }

void NcFramelessHelper::setMoveBand(bool enabled)
{
    d->moveBand = enabled;
    updateBands();
}

bool NcFramelessHelper::moveBand() const { return d->moveBand; }

void NcFramelessHelper::setResizeBand(bool enabled)
{
    d->resizeBand = enabled;
    updateBands();
}

bool NcFramelessHelper::resizeBand() const { return d->resizeBand; }

void NcFramelessHelper::updateBands()
{
    for (WatchedWidget *watched : qAsConst(d->watched))
        watched->updateBand();
}

void NcFramelessHelper::setEdgeWidth(int width)
{
    if (width >= 0)
        g_edgeWidth = width;
}

int NcFramelessHelper::edgeWidth()
{
    return g_edgeWidth;
}

bool NcFramelessHelper::eventFilter(QObject *watched, QEvent *e)
{
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Leave:
    case QEvent::HoverMove:
        if (WatchedWidget *w = d->watched.value(watched))
            w->handle(e);
        break;
    default:
        break;
    }
    return false;
}
