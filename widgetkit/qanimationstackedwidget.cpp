/*
 * Draws a page change itself while an animation runs and otherwise leaves the display to
 * QStackedWidget. next() picks the target page, hides the current one and starts the animation;
 * each new value asks for a repaint that draws both pages side by side, and the end of the
 * animation makes the target current. The slide show timer and mouse swipes do not take this path:
 * they switch the index at once.
 */
#include "widgetkit/qanimationstackedwidget.h"

#include "widgetkit/vlabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace {
// Horizontal screen positions of the last press and release, shared by all
// instances: a swipe is measured from one to the other.
int g_pressX = 0;
int g_releaseX = 0;

int roundedX(const QMouseEvent *e)
{
    return int(std::floor(e->screenPos().x() + 0.5));
}
} // namespace

QAnimationStackedWidget::QAnimationStackedWidget(QWidget *parent) : QStackedWidget(parent)
{
    // The widget filters its own events, so swipes are noticed without overriding the mouse
    // handlers.
    installEventFilter(this);
    overlay = new VLabel(this);
    animation.setEasingCurve(QEasingCurve::OutBounce);
    connect(&animation, &QVariantAnimation::valueChanged, this, &QAnimationStackedWidget::valueChanged_slot);
    connect(&animation, &QAbstractAnimation::finished, this, &QAnimationStackedWidget::animationFinished);
}

QAnimationStackedWidget::~QAnimationStackedWidget()
{
    animation.stop();
    timer.stop();
}

void QAnimationStackedWidget::valueChanged_slot(QVariant value)
{
    currentValue = value;
    update();
}

void QAnimationStackedWidget::animationFinished()
{
    // Cleared first, so that paints from here on no longer draw the slide.
    animating = false;
    if (QWidget *page = currentWidget())
        page->show();
    setCurrentIndex(nextIndex);
}

void QAnimationStackedWidget::next()
{
    if (animating || count() == 0)
        return;
    animating = true;
    pageCount = count();
    // Wraps around: with 3 pages, index 2 gives (2 + 1) % 3 = 0.
    nextIndex = (currentIndex() + 1) % pageCount;
    if (QWidget *page = currentWidget())
        page->hide();
    animation.setStartValue(width());
    animation.setEndValue(0);
    animation.setDuration(duration);
    animation.start();
}

void QAnimationStackedWidget::forward() {}

void QAnimationStackedWidget::ChangeCurrentIndex(int index)
{
    setCurrentIndex(index);
    next();
}

void QAnimationStackedWidget::setIntervalChange(int time)
{
    timer.setInterval(time);
    // Connected once only; a second connection would advance two pages per tick.
    if (!timerConnected) {
        timerConnected = true;
        connect(&timer, &QTimer::timeout, this, [this] {
            if (count() > 0)
                setCurrentIndex((currentIndex() + 1) % count());
        });
    }
    timer.start();
}

void QAnimationStackedWidget::restartSlideShow()
{
    if (!timer.isActive())
        return;
    timer.stop();
    // Begins a full interval again, so that a page reached by swiping is not replaced early.
    timer.start(timer.interval());
}

bool QAnimationStackedWidget::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonPress) {
        g_pressX = roundedX(static_cast<QMouseEvent *>(e));
    } else if (e->type() == QEvent::MouseButtonRelease) {
        g_releaseX = roundedX(static_cast<QMouseEvent *>(e));
        if (g_releaseX - g_pressX > 5 && currentIndex() <= 2) {
            // Swipe to the right: back one page.
            setCurrentIndex(currentIndex() - 1);
            restartSlideShow();
        }
        // A press at 300 and a release at 294 differ by 6 and turn the page; a release at 295 does
        // not. On the last page the new index names no page, and QStackedWidget keeps the current
        // one.
        if (g_pressX - g_releaseX > 5 && currentIndex() >= 0) {
            // Swipe to the left: on one page.
            setCurrentIndex(currentIndex() + 1);
            restartSlideShow();
        }
    }
    return QStackedWidget::eventFilter(watched, e);
}

void QAnimationStackedWidget::paintEvent(QPaintEvent *)
{
    if (!animating)
        return;
    const double v = currentValue.toDouble();
    const int w = width();
    const int h = height();
    QPainter painter(this);

    QWidget *page = currentWidget();
    if (page && !page->size().isEmpty()) {
        // The page is hidden while it slides out; render() draws it anyway.
        QPixmap current(page->size());
        current.fill(Qt::transparent);
        page->render(&current);
        const QSize size = page->size();
        // With a width of 400 and v at 100, the right 100 pixels of the current page land at x 0
        // to 100, and below the left 300 pixels of the incoming page fill x 100 to 400. As v falls
        // to 0 the seam travels left.
        painter.drawPixmap(QRectF(0, 0, v, size.height()), current,
                           QRectF(size.width() - v, 0, v, size.height()));
    }
    QWidget *incoming = widget(nextIndex);
    if (incoming && w > 0 && h > 0) {
        incoming->resize(w, h);
        QPixmap next(incoming->size());
        next.fill(Qt::transparent);
        incoming->render(&next);
        painter.drawPixmap(QRectF(v, 0, w - v, h), next, QRectF(0, 0, w - v, h));
    }
}
