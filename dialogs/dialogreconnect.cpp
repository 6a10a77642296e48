#include "dialogs/dialogreconnect.h"

#include "ui_dialogreconnect.h"

DialogReconnect::DialogReconnect(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogReconnect)
{
    ui->setupUi(this);
    setFrameFlags(Kind::Tool);
    sizeFrame(kFrame, {{"label_request_msg", 16}, {"btn_cancel_request", 16}});
}

DialogReconnect::~DialogReconnect()
{
    delete ui;
}

void DialogReconnect::reset()
{
    m_attempts = 0;
    m_reconnecting = false;
}

void DialogReconnect::setReconnecting(bool on)
{
    m_reconnecting = on;
    m_attempts = 0;
}

void DialogReconnect::nextAttempt()
{
    ++m_attempts;
    if (m_attempts > kMaxAttempts) {
        reject();
        reset();
        return;
    }
    ui->label_request_msg->setText(tr("ReconnectingTip01").arg(m_attempts).arg(kMaxAttempts));
    if (!isVisible()) {
        setModal(true);
        show();
    }
}

void DialogReconnect::stopReconnect()
{
    reject();
    reset();
}

void DialogReconnect::on_btn_cancel_request_clicked()
{
    reject();
    reset();
    emit reconnectCancelSignal();
}
