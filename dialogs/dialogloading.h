#pragma once

#include "dialogs/frameddialog.h"

namespace Ui {
class DialogLoading;
}

// The waiting dialog with a spinning wheel: "Connecting..." with a Cancel
// button while a receiver is being connected, or "Checking for update..."
// without one. The owner positions it and closes it when the work ends;
// only Cancel tells the owner anything.
class DialogLoading : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{300, 0.156, 200};

    explicit DialogLoading(QWidget *parent = nullptr);
    ~DialogLoading() override;

    // The connecting page with Cancel (true) or the update page (false),
    // shown modal; while visible only the page changes.
    void showLoading(bool withCancel);

signals:
    void cancelConnectSignal();

private slots:
    void on_btn_cancel_request_clicked();

private:
    Ui::DialogLoading *ui;
};
