/*
 * Joins a picture view and the worker that feeds it into one widget. Settings and start or stop
 * calls go straight to the worker, whose loading status comes back through a slot that emits it as
 * this widget's own signal. The worker has no parent, so the destructor deletes it by hand.
 */
#include "preview/videopreview.h"

#include "core/logger.h"
#include "preview/airplaysoundbridge.h"
#include "preview/videoframeview.h"
#include "preview/videopreviewimpl.h"

#include <QResizeEvent>

VideoPreview::VideoPreview(QWidget *parent)
    : QWidget(parent), m_view(new VideoFrameView(this)), m_impl(new VideoPreviewImpl(m_view))
{
    // The picture fills the area; the window's loading label lies on top.
    m_view->setGeometry(rect());
    m_view->lower();
    connect(m_impl, &VideoPreviewImpl::VideoLoadingStatus, this, &VideoPreview::SLOT_VideoLoadingStatus);
}

VideoPreview::~VideoPreview()
{
    LOG_DEBUG() << "VideoPreview::~VideoPreview";
    // The impl's threads end before the view it paints into goes.
    delete m_impl;
}

void VideoPreview::setReceiverAddress(const QString &address)
{
    m_impl->setReceiverAddress(address);
}

void VideoPreview::setPreviewing(bool on)
{
    m_impl->setPreviewing(on);
}

void VideoPreview::setAudioEnabled(bool on)
{
    gPreviewAudioEnabled = on;
}

void VideoPreview::setLoadingTimeout(int ms)
{
    m_impl->setLoadingTimeout(ms);
}

void VideoPreview::SLOT_VideoLoadingStatus(int status)
{
    emit VideoLoadingStatus(status);
}

void VideoPreview::resizeEvent(QResizeEvent *event)
{
    // Resizing the view also runs its own resize handler, which stores the size later pictures are
    // converted to.
    m_view->setGeometry(QRect(QPoint(0, 0), event->size()));
    QWidget::resizeEvent(event);
}
