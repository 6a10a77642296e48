#include "preview/videoframeview.h"

#include <QPaintEngine>
#include <QPainter>
#include <QResizeEvent>

extern "C" {
#include <libavutil/frame.h>
}

VideoFrameView::VideoFrameView(QWidget *parent)
    : QWidget(parent), m_frame(av_frame_alloc()), m_painting(av_frame_alloc())
{
    // Every pixel is painted in paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_width = width();
    m_height = height();
}

VideoFrameView::~VideoFrameView()
{
    av_frame_free(&m_frame);
    av_frame_free(&m_painting);
}

void VideoFrameView::setFrame(const AVFrame *frame, qint64 number)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_frame)
            return;
        av_frame_unref(m_frame);
        // A failed reference leaves the view empty: black rather than stale.
        if (frame)
            av_frame_ref(m_frame, frame);
        m_number = number;
    }
    // One repaint request in flight is enough: it paints the newest picture.
    if (!m_updatePending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { m_updatePending = false; update(); }, Qt::QueuedConnection);
}

QImage VideoFrameView::currentFrame() const
{
    AVFrame *frame = av_frame_alloc();
    if (!frame)
        return QImage();
    {
        QMutexLocker lock(&m_mutex);
        if (m_frame && m_frame->buf[0] && av_frame_ref(frame, m_frame) < 0)
            av_frame_unref(frame);
    }
    QImage image;
    const QSize size = targetSize();
    if (frame->buf[0] && !size.isEmpty()) {
        image = QImage(size, QImage::Format_RGB32);
        PictureConverter converter;
        if (image.isNull()
            || !converter.convert(frame, size, QRect(QPoint(0, 0), size), image.bits(), image.bytesPerLine()))
            image = QImage();
    }
    av_frame_free(&frame);
    return image;
}

QSize VideoFrameView::targetSize() const
{
    return QSize(m_width, m_height);
}

void VideoFrameView::setPaintObserver(std::function<void(qint64)> observer)
{
    m_paintObserver = std::move(observer);
}

bool VideoFrameView::paintDirect(QPainter &painter)
{
    // The window's backing store, when it is a plain 32-bit picture in
    // memory that this widget covers one to one.
    QPaintEngine *engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    QPaintDevice *device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return false;
    const auto *image = static_cast<const QImage *>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
         && format != QImage::Format_ARGB32_Premultiplied)
        || image->devicePixelRatio() != 1.0)
        return false;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate)
        return false;
    const QPoint offset(int(transform.dx()), int(transform.dy()));
    if (offset.x() != transform.dx() || offset.y() != transform.dy())
        return false;

    // Only where this paint may draw (the system clip, in the device's
    // coordinates): the window's other widgets are painted around it.
    QRegion region = QRegion(rect().translated(offset)) & image->rect();
    const QRegion clip = engine->systemClip();
    if (!clip.isEmpty())
        region &= clip;
    // The painter has the buffer already; writing through constBits()
    // cannot make the picture copy itself away from it.
    uchar *pixels = const_cast<uchar *>(image->constBits());
    const qsizetype stride = image->bytesPerLine();
    for (const QRect &r : region) {
        uchar *dst = pixels + qsizetype(r.top()) * stride + qsizetype(r.left()) * 4;
        if (!m_converter.convert(m_painting, size(), r.translated(-offset), dst, stride))
            return false;
    }
    return true;
}

void VideoFrameView::paintEvent(QPaintEvent *)
{
    qint64 number;
    bool empty = true;
    {
        QMutexLocker lock(&m_mutex);
        av_frame_unref(m_painting);
        if (m_frame && m_frame->buf[0])
            empty = av_frame_ref(m_painting, m_frame) < 0;
        number = m_number;
    }
    QPainter painter(this);
    if (empty) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (!paintDirect(painter)) {
        if (m_scratch.size() != size())
            m_scratch = QImage(size(), QImage::Format_RGB32);
        if (m_scratch.isNull()
            || !m_converter.convert(m_painting, size(), rect(), m_scratch.bits(), m_scratch.bytesPerLine())) {
            av_frame_unref(m_painting);
            painter.fillRect(rect(), Qt::black);
            return;
        }
        painter.drawImage(0, 0, m_scratch);
    }
    painter.end();
    // The decoder may have its picture buffer back.
    av_frame_unref(m_painting);
    if (m_paintObserver)
        m_paintObserver(number);
}

void VideoFrameView::resizeEvent(QResizeEvent *event)
{
    m_width = event->size().width();
    m_height = event->size().height();
    QWidget::resizeEvent(event);
}
