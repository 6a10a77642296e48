#pragma once

#include "preview/pictureconverter.h"

#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>
#include <functional>

struct AVFrame;

// Shows the latest decoded picture of the mirrored preview, stretched to
// the whole widget (the touch positions sent back to the receiver are
// relative to the whole picture area, so the picture must fill it). The
// decoding thread hands pictures over with setFrame(), which only takes a
// reference to the decoder's picture; the widget converts it when it paints
// on the GUI thread, at the widget's size and straight into the window's
// backing store where it can. A picture that is replaced before it was
// painted is never converted.
class VideoFrameView : public QWidget {
    Q_OBJECT
public:
    explicit VideoFrameView(QWidget *parent = nullptr);
    ~VideoFrameView() override;

    // Any thread. Null clears the picture (black).
    void setFrame(const AVFrame *frame, qint64 number = -1);
    // Any thread: the current picture as it is painted (null when none).
    QImage currentFrame() const;
    // Any thread: the size pictures are shown at (the widget's).
    QSize targetSize() const;

    // Optional, GUI thread: called after a picture has been painted, with
    // the number given to setFrame().
    void setPaintObserver(std::function<void(qint64 number)> observer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // GUI thread: converts m_painting into the painter's own picture
    // buffer; false when that buffer cannot take it directly.
    bool paintDirect(QPainter &painter);

    mutable QMutex m_mutex;
    AVFrame *m_frame; // a reference to the newest picture, none when empty
    qint64 m_number = -1;
    std::atomic<int> m_width{0};
    std::atomic<int> m_height{0};
    std::atomic<bool> m_updatePending{false};
    std::function<void(qint64)> m_paintObserver;

    // The GUI thread's own.
    AVFrame *m_painting; // the picture being painted (a second reference)
    PictureConverter m_converter;
    QImage m_scratch; // the converted picture when it cannot go straight to the window
};
