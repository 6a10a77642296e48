#pragma once

#include "dialogs/frameddialog.h"

namespace Ui {
class DialogGetShorCut;
}

// Takes one new shortcut: a letter with any of Ctrl, Shift and Alt becomes
// its text ("Ctrl+Shift+E"); any other key (digits, function keys, Escape,
// Return, ...) means no shortcut; modifier keys alone wait for the letter.
// Keys never close it: only its buttons do.
class DialogGetShorCut : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{294, 0.15, 177};

    explicit DialogGetShorCut(QWidget *parent = nullptr);
    ~DialogGetShorCut() override;

    // Starts a capture showing the current key; nothing is captured yet.
    void setCurrentKey(const QString &text);
    // The key shown: its text, or "NONE" for no shortcut.
    QString capturedKey() const;

signals:
    // OK after a key was captured.
    void signalAccept();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();

private:
    Ui::DialogGetShorCut *ui;
    bool m_captured = false;
};
