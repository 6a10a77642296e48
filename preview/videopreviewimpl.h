#pragma once

#include "airplay/mirrorvideosink.h"
#include "preview/decoderthread.h"

#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class AirPlaySoundBridge;
class MirrorReceiver;
class VideoFrameView;

// The worker behind VideoPreview: it holds the process's mirror receiver
// (and its sound bridge) while it exists, takes the receiver box's stream
// as the receiver's video sink, decodes it on its decoderThread and puts
// the pictures into the view, and reports the loading status:
//   0 no picture within the loading time of a start, 1 loading, 2 the first
//   picture of this start is shown, 3 stopped, 4 the box stopped mirroring.
class VideoPreviewImpl : public QObject, public MirrorVideoSink {
    Q_OBJECT
public:
    static constexpr int DefaultLoadingTimeoutMs = 10000;

    VideoPreviewImpl(VideoFrameView *view, int loadingTimeoutMs = DefaultLoadingTimeoutMs);
    ~VideoPreviewImpl() override;

    // The box whose stream the next start takes (IPv4 text).
    void setReceiverAddress(const QString &address);
    void setLoadingTimeout(int ms) { m_loadingTimeoutMs = ms; }
    void setPreviewing(bool on);
    bool isReady() const { return m_ready; }

    // Stream server's thread.
    void setCodecParam(const uint8_t *data, size_t size) override;
    void pushVideoData(const uint8_t *data, size_t size) override;
    // RTSP-style server's thread.
    void onStoppedByServer() override;

    MirrorReceiver *receiver() const { return m_receiver.get(); }
    decoderThread *decoder() { return &m_decoder; }
    // Pictures handed to the view, and the decoded size of the last one.
    int renderedFrames() const { return m_rendered; }
    QSize lastFrameSize() const;

signals:
    void VideoLoadingStatus(int status);

public slots:
    // Decoder thread (a picture), or GUI thread (null: clear the picture).
    void RenderFrame(const AVFrame *frame);
    void VideoLoadingTimeout();

private:
    VideoFrameView *m_view;
    decoderThread m_decoder;
    std::shared_ptr<MirrorReceiver> m_receiver;
    std::shared_ptr<AirPlaySoundBridge> m_sound;
    QTimer m_loadingTimer;
    int m_loadingTimeoutMs;
    QString m_address;

    std::atomic<bool> m_ready{true};
    std::atomic<bool> m_waiting{false};
    // Counts the starts and stops, so that the first picture of one start
    // never stops the loading timer of a later one.
    std::atomic<int> m_generation{0};

    mutable QMutex m_statsMutex;
    QSize m_lastFrameSize;
    std::atomic<int> m_rendered{0};
};
