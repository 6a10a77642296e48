/*
 * Sets the slider to the pressed position before the normal press handling.
 */
#include "mainwindow/myslider.h"

#include <QMouseEvent>

#include <cmath>

MySlider::MySlider(QWidget *parent) : QSlider(parent) {}

int MySlider::valueAt(const QPointF &pos) const
{
    const int span = maximum() - minimum();
    if (orientation() == Qt::Vertical) {
        const int h = height();
        const int y = int(std::lround(pos.y()));
        // y grows downwards but values grow upwards: for 0 to 100 and height 200, y 50 gives 75.
        return h > 0 ? minimum() + span * (h - y) / h : value();
    }
    const int w = width();
    const int x = int(std::lround(pos.x()));
    return w > 0 ? minimum() + x * span / w : value();
}

void MySlider::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        setValue(valueAt(event->localPos()));
        event->accept();
    }
    QSlider::mousePressEvent(event);
}
