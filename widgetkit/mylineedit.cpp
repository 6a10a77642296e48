/*
 * Lets QLineEdit handle each key first, then reports Backspace, Delete and Return to listeners as
 * numeric codes while the widget is visible; focus changes are announced before the base class
 * handles them.
 */
#include "widgetkit/mylineedit.h"

#include <QDebug>
#include <QKeyEvent>

MyLineEdit::MyLineEdit(QWidget *parent) : QLineEdit(parent) {}

void MyLineEdit::keyPressEvent(QKeyEvent *event)
{
    // The base class edits the text first, so slots connected to keyPressSignal find the new
    // content.
    QLineEdit::keyPressEvent(event);
    if (!isVisible()) {
        qDebug() << "the view is not visiable";
        return;
    }
    int code = 0;
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        code = KeyCodeDelete;
        break;
    case Qt::Key_Return:
        code = KeyCodeEnter;
        break;
    default:
        return;
    }
    qDebug() << "the view is  visiable " << code;
    emit keyPressSignal(code);
}

void MyLineEdit::focusInEvent(QFocusEvent *event)
{
    emit focusChangeSignal(true);
    QLineEdit::focusInEvent(event);
}

void MyLineEdit::focusOutEvent(QFocusEvent *event)
{
    emit focusChangeSignal(false);
    QLineEdit::focusOutEvent(event);
}
