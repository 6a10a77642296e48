#pragma once

#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>
#include <functional>

// Shows the latest decoded picture of the mirrored preview, stretched to
// the whole widget (the touch positions sent back to the receiver are
// relative to the whole picture area, so the picture must fill it). The
// decoding thread hands pictures over with setFrame(); the widget repaints
// on the GUI thread; a picture that is replaced before it was painted is
// simply not shown.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget *parent = nullptr);

    // Any thread. A null image clears the picture (black).
    void setFrame(const QImage &image, qint64 number = -1);
    QImage currentFrame() const;
    // Any thread: the size pictures are best converted to (the widget's).
    QSize targetSize() const;

    // Optional, GUI thread: called after a picture has been painted, with
    // the number given to setFrame().
    void setPaintObserver(std::function<void(qint64 number)> observer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    mutable QMutex m_mutex;
    QImage m_image;
    qint64 m_number = -1;
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<bool> m_updatePending{false};
    std::function<void(qint64)> m_paintObserver;
};
