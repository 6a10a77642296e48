/*
 * Lets typed text in only during a key press, and emits the Backspace signal before the base class
 * deletes anything.
 */
#include "widgetkit/lineedit.h"

#include <QKeyEvent>

LineEdit::LineEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignCenter);
}

void LineEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace)
        emit keyBackSpace();
    setReadOnly(false);
    QLineEdit::keyPressEvent(e);
    setReadOnly(true);
}
