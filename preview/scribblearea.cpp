/*
 * Keeps one stroke at a time as a path and paints it into m_image, from which paintEvent copies
 * the exposed parts. A press starts the path, moves extend it and the release ends it and starts
 * the wipe timer; m_scribbling makes moves and releases without a press of their own count for
 * nothing. The event channel is optional and not owned, so it must be forgotten before it is
 * destroyed.
 */
#include "preview/scribblearea.h"

#include "preview/desktop_eventhelper.h"

#include <QMouseEvent>
#include <QPainter>

ScribbleArea::ScribbleArea(QWidget *parent) : QWidget(parent)
{
    // Only newly exposed parts repaint on a resize.
    setAttribute(Qt::WA_StaticContents);
    m_clearTimer.setSingleShot(false);
    connect(&m_clearTimer, &QTimer::timeout, this, &ScribbleArea::clearImage);
}

void ScribbleArea::clearImage()
{
    if (m_image.format() != QImage::Format_ARGB32)
        m_image = m_image.convertToFormat(QImage::Format_ARGB32);
    m_image.fill(ClearPixel);
    m_modified = true;
    update();
}

void ScribbleArea::clearAndDetach()
{
    clearImage();
    m_eventHelper = nullptr;
}

void ScribbleArea::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_lastPoint = event->pos();
    m_scribbling = true;
    m_path = std::make_unique<QPainterPath>(QPointF(event->pos()));
    if (m_eventHelper) {
        m_eventHelper->sendPenStyle(int(m_penColor.rgba()), m_penWidth);
        m_eventHelper->sendPaintPress(this, event);
    }
    // A wipe still due from the previous stroke would otherwise erase this one halfway.
    m_clearTimer.stop();
}

void ScribbleArea::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_scribbling)
        return;
    drawLineTo(event->pos());
    if (m_eventHelper)
        m_eventHelper->sendPaintMove(this, event);
}

void ScribbleArea::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_scribbling)
        return;
    // Cleared before the last drawLineTo, which then runs a straight line to the release point
    // instead of stopping at a midpoint.
    m_scribbling = false;
    drawLineTo(event->pos());
    if (m_eventHelper)
        m_eventHelper->sendPaintRelease(this, event);
    m_clearTimer.start(ClearDelayMs);
}

void ScribbleArea::drawLineTo(const QPoint &endPoint)
{
    if (!m_path)
        return;
    QPainter painter(&m_image);
    painter.setPen(QPen(m_penColor, m_penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPoint current = m_path->currentPosition().toPoint();
    QPoint middle = endPoint;
    if (m_scribbling) {
        if (endPoint != m_lastPoint) {
            // The curve ends halfway to the new point and uses the previous point as its control,
            // so joins stay smooth. After a press at (10,10), moves to (20,10) and (30,10) end the
            // curve at (15,10) and then (25,10).
            middle = (QPointF(m_lastPoint + endPoint) / 2.0).toPoint();
            m_path->quadTo(m_lastPoint, middle);
        }
    } else {
        m_path->lineTo(endPoint);
    }
    painter.drawPath(*m_path);
    // A stroke that never moved is a dot (a path of no length draws nothing).
    if (m_path->length() == 0)
        painter.drawPoint(endPoint);
    m_modified = true;
    // Room for the pen around the changed area: a width of 3 gives 3 / 2 + 2 = 3 pixels on each
    // side.
    const int grow = m_penWidth / 2 + 2;
    update((QRect(current, m_lastPoint).normalized() | QRect(current, middle).normalized())
               .adjusted(-grow, -grow, grow, grow));
    m_lastPoint = endPoint;
}

void ScribbleArea::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.drawImage(dirty, m_image, dirty);
}

void ScribbleArea::resizeEvent(QResizeEvent *event)
{
    if (width() > m_image.width() || height() > m_image.height()) {
        // The spare 128 pixels save a new image on each small step: 960 x 540 gives 1088 x 668,
        // and sizes within that reuse it. The image never shrinks, so drawings survive a smaller
        // window.
        resizeImage(QSize(qMax(width() + 128, m_image.width()), qMax(height() + 128, m_image.height())));
        update();
    }
    QWidget::resizeEvent(event);
}

void ScribbleArea::resizeImage(const QSize &newSize)
{
    if (m_image.size() == newSize)
        return;
    QImage grown(newSize, QImage::Format_ARGB32);
    grown.fill(ClearPixel);
    QPainter painter(&grown);
    // Copied as it is: blending the clear pixels would change their alpha.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), m_image);
    painter.end();
    m_image = grown;
}
