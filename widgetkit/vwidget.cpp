/*
 * Takes the screen number and size once, at construction; nothing here refreshes them after a move
 * or resize.
 */
#include "widgetkit/vwidget.h"

#include "widgetkit/screenprovider.h"

VWidget::VWidget(QWidget *parent) : QWidget(parent)
{
    screenNumber = ScreenProvider::current().screenNumber(this);
    initialWidth = width();
    initialHeight = height();
}

void VWidget::mouseMoveEvent(QMouseEvent *)
{
    // Left accepted on purpose.
}
