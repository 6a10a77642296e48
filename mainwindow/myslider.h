#pragma once

#include <QSlider>

// A slider that jumps to where the left button presses it, then goes on as
// a normal slider (a press on the handle can drag it on).
class MySlider : public QSlider {
    Q_OBJECT
public:
    explicit MySlider(QWidget *parent = nullptr);

    // The value a left press at this local point gives.
    int valueAt(const QPointF &pos) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
