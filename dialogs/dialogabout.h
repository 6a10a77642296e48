#pragma once

#include "dialogs/frameddialog.h"

namespace Ui {
class DialogAbout;
}

// The product's name and version, and a button that asks for an update
// check (the dialog stays open; the owner decides what follows).
class DialogAbout : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{380, 0.197, 410};

    explicit DialogAbout(QWidget *parent = nullptr);
    ~DialogAbout() override;

signals:
    void updtateClickSignal();

private slots:
    void on_btn_close_clicked();
    void on_btn_update_clicked();

private:
    Ui::DialogAbout *ui;
};
