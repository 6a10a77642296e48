/*
 * Shows one of three pages of a single modal dialog and turns the button presses into signals.
 * Every show call goes through showPage first, then sets its text and returns without waiting, so
 * the answer arrives later as a signal. The confirm and request buttons close the dialog and emit
 * at once, while OK on a message closes it through a short timer and emits none of the class's own
 * signals.
 */
#include "dialogs/dialogpublic.h"

#include "core/logger.h"
#include "widgetkit/outsidetext.h"
#include "ui_dialogpublic.h"

DialogPublic::DialogPublic(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogPublic)
{
    // setupUi also connects the on_<widget>_clicked slots by name, so renaming a button or its
    // slot breaks the link without a compile error.
    ui->setupUi(this);
    // Messages may name the receiver, as it named itself.
    outsidetext::keepPlain({ui->label_msg, ui->label_request_msg, ui->label_msg_msg});
    // A message may name something to copy (a folder, an address).
    ui->label_msg_msg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFrameFlags(Kind::Tool);
    sizeFrame(kFrame, {{"label_msg", 16},
                       {"label_request_msg", 16},
                       {"label_msg_msg", 16},
                       {"btn_cancel", 16},
                       {"btn_ok", 16},
                       {"btn_cancel_request", 16},
                       {"btn_OK_msg", 16}});
    setModal(true);
    m_closeAfterOk.setSingleShot(true);
    m_closeAfterOk.setInterval(100);
    connect(&m_closeAfterOk, &QTimer::timeout, this, &QDialog::accept);
}

DialogPublic::~DialogPublic()
{
    delete ui;
}

void DialogPublic::showPage(QWidget *page)
{
    m_closeAfterOk.stop();
    // A notice replaced while open closes without any of the signals.
    if (isVisible())
        reject();
    ui->stackedWidget->setCurrentWidget(page);
}

void DialogPublic::showConfirm(const QString &, const QString &text)
{
    showPage(ui->page_confirm);
    ui->label_msg->setText(text);
    setModal(true);
    show();
}

void DialogPublic::showRequest(const QString &, const QString &text)
{
    showPage(ui->page_request);
    ui->label_request_msg->setText(text);
    setModal(true);
    show();
}

void DialogPublic::showMessage(const QString &, const QString &text)
{
    LOG_DEBUG() << "DialogPublic::showMessage" << " msg:" << text;
    showPage(ui->page_message);
    ui->label_msg_msg->setText(text);
    ui->btn_OK_msg->setFocus(Qt::OtherFocusReason);
    setModal(true);
    show();
    raise();
    activateWindow();
}

void DialogPublic::on_btn_ok_clicked()
{
    // Closing comes before the signal: a directly connected slot may show the next notice, and a
    // later accept() would close that one instead.
    accept();
    emit allowInviteCastSignal();
}

void DialogPublic::on_btn_cancel_clicked()
{
    reject();
    emit denyInviteCastSignal();
}

void DialogPublic::on_btn_cancel_request_clicked()
{
    reject();
    emit cancelRequestSignal();
}

void DialogPublic::on_btn_OK_msg_clicked()
{
    LOG_DEBUG() << "DialogPublic::on_btn_OK_msg_clicked";
    ui->label_msg_msg->clear();
    // The text vanishes at once but the dialog stays for 100 ms; a second click in that time
    // starts the wait again.
    m_closeAfterOk.start();
}
