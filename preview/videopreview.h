#pragma once

#include <QWidget>

class VideoFrameView;
class VideoPreviewImpl;

// The picture area of the mirrored preview: the receiver box's screen as it
// arrives in the process's embedded mirror receiver, and the loading status
// of a preview (see VideoPreviewImpl). Building the first one starts the
// mirror receiver; it stops when the last one is gone.
class VideoPreview : public QWidget {
    Q_OBJECT
public:
    explicit VideoPreview(QWidget *parent = nullptr);
    ~VideoPreview() override;

    // The box the next start takes its stream from (IPv4 text).
    void setReceiverAddress(const QString &address);
    void setPreviewing(bool on);
    // Whether the box's sound is played on the PC (the process-wide flag).
    void setAudioEnabled(bool on);
    // The wait for the first picture of a start; 10000 ms unless changed.
    void setLoadingTimeout(int ms);

    VideoPreviewImpl *impl() const { return m_impl; }
    VideoFrameView *view() const { return m_view; }

signals:
    void VideoLoadingStatus(int status);

public slots:
    void SLOT_VideoLoadingStatus(int status);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    VideoFrameView *m_view;
    VideoPreviewImpl *m_impl;
};
