#pragma once

#include <QObject>
#include <QTimer>

// The text caret blinks while a person works with the program and rests
// (shown, no longer blinking) once nobody has pressed a key or a mouse
// button for a while, as GTK's caret does. A caret that blinks on in a
// window nobody uses wakes the program twice a second for nothing; at start
// the address field of the device list has the focus and would do just
// that. One object for the whole application, built after it.
class CaretRest : public QObject {
public:
    explicit CaretRest(int restAfterMs = 10000, QObject *parent = nullptr);
    ~CaretRest() override; // the caret blinks again

    bool isResting() const { return m_resting; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rest();

    QTimer m_timer;
    int m_flashTime;
    bool m_resting = false;
};
