#include "preview/videoframeview.h"

#include <QPainter>
#include <QResizeEvent>

VideoFrameView::VideoFrameView(QWidget *parent) : QWidget(parent)
{
    // Every pixel is painted in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_width = width();
    m_height = height();
}

void VideoFrameView::setFrame(const QImage &image, qint64 number)
{
    {
        QMutexLocker lock(&m_mutex);
        m_image = image;
        m_number = number;
    }
    // One repaint request in flight is enough: it paints the newest picture.
    if (!m_updatePending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { m_updatePending = false; update(); }, Qt::QueuedConnection);
}

QImage VideoFrameView::currentFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_image;
}

QSize VideoFrameView::targetSize() const
{
    return QSize(m_width, m_height);
}

void VideoFrameView::setPaintObserver(std::function<void(qint64)> observer)
{
    m_paintObserver = std::move(observer);
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    QImage image;
    qint64 number;
    {
        QMutexLocker lock(&m_mutex);
        image = m_image;
        number = m_number;
    }
    QPainter painter(this);
    if (image.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (image.size() == size())
        painter.drawImage(0, 0, image);
    else
        painter.drawImage(rect(), image);
    painter.end();
    if (m_paintObserver)
        m_paintObserver(number);
}

void VideoFrameView::resizeEvent(QResizeEvent *event)
{
    m_width = event->size().width();
    m_height = event->size().height();
    QWidget::resizeEvent(event);
}
