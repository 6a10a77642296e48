/*
 * Turns clicks on the toolbar's buttons into menu codes carried by one signal, and lets the window
 * set the two toggles from code. Close, home, back and clear share a slot that tells them apart by
 * sender, while draw and sound have slots that setupUi connects by name.
 */
#include "preview/desktop_preview_toolbar.h"

#include "core/logger.h"
#include "ui_desktop_preview_toolbar.h"

desktop_preview_toolbar::desktop_preview_toolbar(QWidget *parent)
    : QWidget(parent), ui(new Ui::desktop_preview_toolbar)
{
    ui->setupUi(this);
    ui->btnDraw->setChecked(false);
    for (QPushButton *button : {ui->btnClose, ui->btnHome, ui->btnBack, ui->btnClear})
        connect(button, &QPushButton::clicked, this, &desktop_preview_toolbar::onClicked);
}

desktop_preview_toolbar::~desktop_preview_toolbar()
{
    delete ui;
}

void desktop_preview_toolbar::setButtonState(int code)
{
    // setChecked does not raise clicked, so no menu code comes back from here. After SoundOn the
    // sound button is checked; the next click unchecks it and emits SoundOn.
    switch (code) {
    case DrawOn:
        ui->btnDraw->setChecked(true);
        break;
    case DrawOff:
        ui->btnDraw->setChecked(false);
        break;
    case SoundOff:
        ui->btnAudio->setChecked(false);
        break;
    case SoundOn:
        ui->btnAudio->setChecked(true);
        break;
    default:
        break;
    }
}

void desktop_preview_toolbar::onClicked()
{
    QObject *from = sender();
    LOG_DEBUG() << "button clicked " << (from ? from->objectName() : QString());
    if (from == ui->btnClose)
        emit onMenuClicked(HideToolbar);
    else if (from == ui->btnHome)
        emit onMenuClicked(Home);
    else if (from == ui->btnBack)
        emit onMenuClicked(Back);
    else if (from == ui->btnClear)
        emit onMenuClicked(ClearDrawing);
}

void desktop_preview_toolbar::on_btnDraw_clicked(bool checked)
{
    emit onMenuClicked(checked ? DrawOn : DrawOff);
}

void desktop_preview_toolbar::on_btnAudio_clicked(bool checked)
{
    emit onMenuClicked(checked ? SoundOff : SoundOn);
}
