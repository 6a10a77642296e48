#pragma once

#include <QLineEdit>

// The address input of the connect pages and the key capture of the
// preview windows. It reports focus changes and, while it is visible, the
// keys a receiver running Android needs as its own key codes: 67 (delete)
// for Backspace and Delete, 66 (enter) for Return.
class MyLineEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int KeyCodeDelete = 67;
    static constexpr int KeyCodeEnter = 66;

    explicit MyLineEdit(QWidget *parent = nullptr);

signals:
    void focusChangeSignal(bool focused);
    void deleteButtonPressSignal();
    void keyPressSignal(int code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};
