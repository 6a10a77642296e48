#include "preview/videopreviewimpl.h"

#include "airplay/mirrorreceiver.h"
#include "core/logger.h"
#include "preview/airplaysoundbridge.h"
#include "preview/videoframeview.h"

extern "C" {
#include <libavutil/frame.h>
}

VideoPreviewImpl::VideoPreviewImpl(VideoFrameView *view, int loadingTimeoutMs)
    : m_view(view), m_loadingTimeoutMs(loadingTimeoutMs)
{
    connect(&m_decoder, &decoderThread::RenderFrame, this, &VideoPreviewImpl::RenderFrame, Qt::DirectConnection);
    m_decoder.start(QThread::InheritPriority);
    m_loadingTimer.setSingleShot(true);
    connect(&m_loadingTimer, &QTimer::timeout, this, &VideoPreviewImpl::VideoLoadingTimeout);
    m_receiver = MirrorReceiver::shared();
    m_sound = AirPlaySoundBridge::attach(m_receiver);
}

VideoPreviewImpl::~VideoPreviewImpl()
{
    LOG_DEBUG() << "VideoPreviewImpl::~VideoPreviewImpl";
    // A stream server thread waiting to queue a packet returns first, so
    // that detaching (which waits for calls into this sink) cannot hang.
    m_decoder.closeQueue();
    m_receiver->detach(this);
    m_decoder.stop();
    m_sound.reset();
    m_receiver.reset();
    m_loadingTimer.stop();
    LOG_DEBUG() << "VideoPreviewImpl::~VideoPreviewImpl" << 1;
    LOG_DEBUG() << "VideoPreviewImpl::~VideoPreviewImpl" << 2 << " over";
}

void VideoPreviewImpl::setReceiverAddress(const QString &address)
{
    m_address = address;
}

void VideoPreviewImpl::setPreviewing(bool on)
{
    m_ready = on;
    RenderFrame(nullptr);
    m_waiting = true;
    ++m_generation;
    m_loadingTimer.stop();
    if (on) {
        // A box the mirror receiver cannot take a stream from (no IPv4
        // address) sends no picture: its loading time is up at once.
        const bool accepted = m_receiver->startPreviewFor(this, m_address);
        if (!accepted)
            LOG_ERROR() << "Video Loading failed: no stream can come from" << m_address;
        emit VideoLoadingStatus(1);
        m_loadingTimer.start(accepted ? m_loadingTimeoutMs : 0);
    } else {
        // The box may connect while its preview runs, no longer.
        m_receiver->stopPreviewFor(this);
        emit VideoLoadingStatus(3);
    }
}

void VideoPreviewImpl::setCodecParam(const uint8_t *data, size_t size)
{
    m_decoder.setCodecParam(data, size);
}

void VideoPreviewImpl::pushVideoData(const uint8_t *data, size_t size)
{
    if (!m_ready) {
        LOG_ERROR() << "the ready flag must called before decoder.";
        return;
    }
    m_decoder.pushData(data, size);
}

void VideoPreviewImpl::onStoppedByServer()
{
    emit VideoLoadingStatus(4);
}

QSize VideoPreviewImpl::lastFrameSize() const
{
    QMutexLocker lock(&m_statsMutex);
    return m_lastFrameSize;
}

void VideoPreviewImpl::RenderFrame(const AVFrame *frame)
{
    if (m_waiting.exchange(false)) {
        emit VideoLoadingStatus(2);
        if (QThread::currentThread() == thread()) {
            m_loadingTimer.stop();
        } else {
            const int generation = m_generation;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_generation)
                        m_loadingTimer.stop();
                },
                Qt::QueuedConnection);
        }
    }
    if (!frame) {
        m_view->setFrame(nullptr);
        return;
    }
    {
        QMutexLocker lock(&m_statsMutex);
        m_lastFrameSize = QSize(frame->width, frame->height);
    }
    ++m_rendered;
    // The view keeps a reference and converts the picture when it paints
    // it, at the size it paints it, straight into the window.
    m_view->setFrame(frame, frame->pts);
}

void VideoPreviewImpl::VideoLoadingTimeout()
{
    // A picture of this start was handed over just before: no timeout.
    if (!m_waiting)
        return;
    LOG_ERROR() << "Video Loading Timeout.";
    emit VideoLoadingStatus(0);
}
