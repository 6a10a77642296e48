#pragma once

#include <QPixmap>
#include <QWidget>

class QTimer;

// The spinning wheel of the waiting dialogs: one picture turned about its
// centre, repainted every 20 ms while it shows. Every spinner of the process
// shares one angle, and each repaint of any spinner (timer, exposure,
// resizing) turns it by another 10 degrees, so two spinners painting at once
// both turn faster. A hidden spinner's timer stands still, and so does the
// angle.
class Rotate_Widget : public QWidget {
public:
    explicit Rotate_Widget(QWidget *parent = nullptr);

    // The shared angle in degrees, 0 to 350.
    static int angle();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPixmap m_pixmap;
    QTimer *m_timer;
};
