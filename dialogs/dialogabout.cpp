/*
 * Fills the About dialog with the version text and frame sizes and hides the controls that lead
 * nowhere. The update button is only passed on as a signal, so the work is left to whoever
 * connects to it.
 */
#include "dialogs/dialogabout.h"

#include "core/version.h"
#include "ui_dialogabout.h"

DialogAbout::DialogAbout(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogAbout)
{
    // Must come first: it creates the widgets that the lines below use.
    ui->setupUi(this);
    setFrameFlags(Kind::Plain);
    ui->label_ver->setText(tr("Ver:%1").arg(version::name()));
    sizeFrame(kFrame, {{"label_title", 16},
                       {"label_vexora", 18},
                       {"label_ver", 12},
                       {"btn_update", 12},
                       {"btn_policy", 12},
                       {"btn_protocol", 12},
                       {"label_bottom", 12},
                       {"label_bottom_2", 12}});
    // No policy or agreement pages exist to link to.
    ui->btn_policy->hide();
    ui->btn_protocol->hide();
    ui->label_line->hide();
}

DialogAbout::~DialogAbout()
{
    delete ui;
}

void DialogAbout::on_btn_update_clicked()
{
    emit updtateClickSignal();
}

void DialogAbout::on_btn_close_clicked()
{
    reject();
}
