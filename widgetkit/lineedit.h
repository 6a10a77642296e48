#pragma once

#include <QLineEdit>

// A centred line edit that takes typed keys only: it is read-only except
// while a key is being handled, so pasting through the context menu and drag
// and drop do nothing. Backspace is announced by keyBackSpace(), even when
// the edit is empty.
class LineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit LineEdit(QWidget *parent = nullptr);

signals:
    void keyBackSpace();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
