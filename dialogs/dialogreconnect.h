#pragma once

#include "dialogs/frameddialog.h"

namespace Ui {
class DialogReconnect;
}

// Counts the main window's attempts to start a broken cast again and shows
// the attempt number out of 10 with a Cancel button. The owner sets the
// reconnecting flag when a sequence begins, calls nextAttempt once per
// attempt and reads isReconnecting; past the tenth attempt the dialog closes
// itself and drops the flag without telling anyone, so the owner sees the
// sequence end through isReconnecting. Only Cancel emits a signal.
class DialogReconnect : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{350, 0.182, 200};
    static constexpr int kMaxAttempts = 10;

    explicit DialogReconnect(QWidget *parent = nullptr);
    ~DialogReconnect() override;

    bool isReconnecting() const { return m_reconnecting; }
    int attempts() const { return m_attempts; }
    // Sets the flag and starts counting from 0.
    void setReconnecting(bool on);
    // Counts one attempt and shows its number (showing the dialog when it is
    // hidden); the attempt after the last closes the dialog and resets it.
    void nextAttempt();
    // Closes the dialog without a signal and resets it.
    void stopReconnect();

signals:
    void reconnectCancelSignal();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_btn_cancel_request_clicked();

private:
    void reset();
    void balanceMessageLines();

    Ui::DialogReconnect *ui;
    int m_attempts = 0;
    bool m_reconnecting = false;
};
