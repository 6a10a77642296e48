#pragma once

#include "connect/deviceentry.h"

#include <QDialog>
#include <QSize>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The older receiver password prompt: asks for a receiver's password and
// proves it with a "CHECKPASSWORD" exchange on the receiver's command port
// before it accepts. Each check runs on a one-shot thread of its own and
// reports back only while the dialog still exists. The password is never
// logged and never kept after the check.
class PassWorddialog : public QDialog {
    Q_OBJECT
public:
    struct Timing {
        int connectWaitMs = 4000;
        int replyWaitMs = 4000;
    };

    explicit PassWorddialog(QWidget *parent = nullptr);
    ~PassWorddialog() override;

    // Prompts for the receiver at ip and returns the dialog's result code;
    // 0 at once when the dialog is already shown.
    int showPasswordDialog(const QString &ip);
    // For a list entry: true at once, showing nothing, when the entry's
    // feature mask does not demand a password; otherwise whether the prompt
    // was accepted. False at once when the dialog is already shown.
    bool showPasswordDialogFor(const DeviceEntry &entry);

    // Dialog size for a primary screen of the given width.
    static QSize sizeForScreenWidth(int screenWidth);

    void setTiming(const Timing &timing) { m_timing = timing; }

signals:
    // 0 the check has started, 1 the receiver accepted, -1 it refused or
    // could not be reached.
    void SignalNotifyStatus(int status);

public slots:
    void on_btn_close_clicked();
    void on_btn_Cancel_clicked();
    void on_btn_OK_clicked();
    void changeLayoutStatus(int status);
    // Runs one check with the current address and typed password on the
    // calling thread and reports it through SignalNotifyStatus.
    void doWork();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildForm();
    void resetInputPage();
    QString targetAddress() const;

    QLabel *m_label = nullptr;
    QLineEdit *m_lineEdit = nullptr;
    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_pagePassword = nullptr;
    QWidget *m_pageLoading = nullptr;

    QString m_address;
    DeviceEntry m_entry;
    bool m_useAddress = true;
    Timing m_timing;
};
