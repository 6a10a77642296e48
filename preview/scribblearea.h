#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <memory>

class desktop_eventhelper;

// The annotation canvas: freehand strokes with the left button, smoothed
// with quadratic curves and drawn into an image that a cleared canvas fills
// with 0x01000000 (black with alpha 1, never fully transparent). With an
// event channel each stroke also goes to the receiver point by point (pen
// style, press, moves, release). The local drawing is wiped 2000 ms after a
// stroke ends, unless another stroke has begun; the receiver's stays.
class ScribbleArea : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb ClearPixel = 0x01000000;
    static constexpr int ClearDelayMs = 2000;

    explicit ScribbleArea(QWidget *parent = nullptr);

    void setEventHelper(desktop_eventhelper *helper) { m_eventHelper = helper; }
    // Clears the canvas and forgets the event channel.
    void clearAndDetach();
    void setPenColor(const QColor &color) { m_penColor = color; }
    void setPenWidth(int width) { m_penWidth = width; }
    QColor penColor() const { return m_penColor; }
    int penWidth() const { return m_penWidth; }

    const QImage &image() const { return m_image; }
    bool isModified() const { return m_modified; }
    bool isClearTimerActive() const { return m_clearTimer.isActive(); }

public slots:
    void clearImage();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void drawLineTo(const QPoint &endPoint);
    void resizeImage(const QSize &newSize);

    desktop_eventhelper *m_eventHelper = nullptr;
    bool m_modified = false;
    bool m_scribbling = false;
    int m_penWidth = 3;
    QColor m_penColor = Qt::red;
    QImage m_image;
    QPoint m_lastPoint;
    std::unique_ptr<QPainterPath> m_path;
    QTimer m_clearTimer;
};
