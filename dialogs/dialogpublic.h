#pragma once

#include "dialogs/frameddialog.h"

#include <QTimer>

namespace Ui {
class DialogPublic;
}

// The notice dialog: one page to accept or deny an invitation, one to wait
// for the receiver's answer with a cancel button, one for a message with OK.
// Each show call replaces what was shown; a notice replaced or closed with
// Esc tells the owner nothing. Only the text is shown, never the title.
class DialogPublic : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{350, 0.182, 200};

    explicit DialogPublic(QWidget *parent = nullptr);
    ~DialogPublic() override;

    void showConfirm(const QString &title, const QString &text);
    void showRequest(const QString &title, const QString &text);
    void showMessage(const QString &title, const QString &text);

signals:
    void cancelRequestSignal();
    void allowInviteCastSignal();
    void denyInviteCastSignal();

private slots:
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();
    void on_btn_cancel_request_clicked();
    void on_btn_OK_msg_clicked();

private:
    void showPage(QWidget *page);

    Ui::DialogPublic *ui;
    // Closes the message a little after OK; a notice shown meanwhile stops
    // it, so it never closes a notice the user has not seen.
    QTimer m_closeAfterOk;
};
