/*
 * Shows a modal waiting dialog and switches between its two pages; the Cancel button closes it and
 * tells the owner.
 */
#include "dialogs/dialogloading.h"

#include "ui_dialogloading.h"

DialogLoading::DialogLoading(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogLoading)
{
    ui->setupUi(this);
    setFrameFlags(Kind::Tool);
    sizeFrame(kFrame, {{"label_loading", 16}, {"label_loading_2", 16}, {"btn_cancel_request", 16}});
    setModal(true);
}

DialogLoading::~DialogLoading()
{
    delete ui;
}

void DialogLoading::showLoading(bool withCancel)
{
    ui->stackedWidget->setCurrentWidget(withCancel ? ui->page_cancel : ui->page_loading);
    setModal(true);
    show();
}

void DialogLoading::on_btn_cancel_request_clicked()
{
    // Closed first, so the owner's handler finds the dialog already hidden.
    reject();
    emit cancelConnectSignal();
}
