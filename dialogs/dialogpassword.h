#pragma once

#include "connect/deviceentry.h"

#include <QDialog>
#include <QSize>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// Asks for the password of a receiver that demands one and proves it on the
// receiver's command port ("CHECKPASSWORD") before accepting: the receiver's
// answer must contain "success". The same dialog serves as the notice that a
// typed address or code could not be reached. The main window owns one and
// opens it for every prompt.
//
// Each check runs on a one-shot thread with its own socket and its own copy
// of the address and password, and reports back to the GUI thread with the
// serial number it was started under. Only the newest check of the prompt
// that is open counts: a late answer to a cancelled or superseded check can
// neither accept a later prompt nor hand over its password. The password is
// never logged.
class DialogPassword : public QDialog {
    Q_OBJECT
public:
    struct Timing {
        int connectWaitMs = 4000;
        int replyWaitMs = 4000;
    };

    explicit DialogPassword(QWidget *parent = nullptr);
    ~DialogPassword() override;

    // Prompts for the receiver at ip (name shown in the title). A non-empty
    // preset password is put into the field; with submitNow it is checked
    // before the dialog shows, and a refusal then leads to an empty field.
    // Returns 1 when the receiver accepted, 0 otherwise; 0 at once when the
    // dialog is already shown.
    int showPasswordDialog(const QString &ip, const QString &name, const QString &password = QString(),
                           bool submitNow = false);
    // The password the receiver accepted in the last prompt.
    QString getPassword() const { return m_acceptedPassword; }
    // Shows the "check the address and the network" notice without waiting.
    void showErrorPage();
    // For a list entry: true at once, showing nothing, when the entry does
    // not demand a password; else whether the prompt was accepted. False at
    // once when the dialog is already shown.
    bool showPasswordDialogFor(const DeviceEntry &entry);

    void setTiming(const Timing &timing) { m_timing = timing; }

    // Size and text pixel sizes (title, buttons, hint) for a primary screen
    // whose long side is longSide pixels.
    static QSize sizeForLongSide(int longSide);
    static void pixelSizesForLongSide(int longSide, int *title, int *button, int *hint);

signals:
    // 0 the check has started, 1 the receiver accepted, -1 it refused or
    // could not be reached.
    void SignalNotifyStatus(int status);

public slots:
    void on_btn_cancel_2_clicked();
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();
    // Runs one check with the current address and typed password on the
    // calling thread (blocking) and reports it through SignalNotifyStatus.
    void doWork();
    void changeLayoutStatus(int status);
    void on_btn_retry_clicked();
    void on_btn_reinput_clicked();
    void textChangedEvent(QString name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void done(int result) override;

private:
    void buildForm();
    void applySizing();
    void beginPrompt();
    void resetInputPage();
    void setTitle(const QString &name);
    QString targetAddress() const;
    void startCheck();
    void onCheckFinished(quint64 serial, int result, const QString &password);

    QStackedWidget *m_stack = nullptr;
    QWidget *m_pageInput = nullptr;
    QWidget *m_pageLoading = nullptr;
    QWidget *m_pageError = nullptr;
    QWidget *m_pageRetry = nullptr;
    QLabel *m_title = nullptr;
    QLineEdit *m_edit = nullptr;
    QLabel *m_empty = nullptr;

    QString m_address;
    DeviceEntry m_entry;
    bool m_useAddress = true;
    QString m_typedPassword;
    QString m_acceptedPassword;
    bool m_errorNotice = false;
    bool m_autoSubmitted = false;
    quint64 m_checkSerial = 0;
    Timing m_timing;
};
