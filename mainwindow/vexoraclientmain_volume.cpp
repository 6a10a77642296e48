// The volume of the sound sent to the receiver and its popup. The value is
// the setting "/other/volume" (0 to 100), which the sound sender reads for
// every block it encodes; the PC's own output is not touched.
#include "mainwindow/vexoraclientmain.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "engine/castingsettings.h"
#include "mainwindow/widget_voice.h"
#include "ui_vexoraclientmain.h"

#include <QSettings>

namespace {

// The mute shortcut's way back from silence.
constexpr int kUnmuteVolume = 50;

} // namespace

void VexoraClientMain::initVolumeControl()
{
    mVoiceWidget = new widget_voice(ui->page_connected);
    mVoiceWidget->applyScale(mScale);
    mVoiceWidget->hide();
    mVoiceWidget->setValue(readVolume());
    connect(mVoiceWidget, &widget_voice::sliderMoved, this, &VexoraClientMain::dealVolume);

    mVoiceNormalStyle = QStringLiteral(
        "QPushButton{ background:none; border-image:url(:/res/ui/connected_volume_btn_normal.png);}"
        "QPushButton:pressed{border-image:url(:/res/ui/connected_volume_btn_pressed.png);}");
    mVoiceMuteStyle = QStringLiteral(
        "QPushButton{background:none; border-image:url(:/res/ui/mute_volume_btn_normal.png);}"
        "QPushButton:pressed{border-image:url(:/res/ui/mute_volume_btn_pressed.png);}");
    updateVoiceButton(readVolume());
}

void VexoraClientMain::updateVoiceButton(int volume)
{
    // A slider drag reports every step; only a change of look re-polishes.
    const QString &sheet = volume != 0 ? mVoiceNormalStyle : mVoiceMuteStyle;
    if (ui->btn_voice->styleSheet() != sheet)
        ui->btn_voice->setStyleSheet(sheet);
}

void VexoraClientMain::hideVoiceWidget()
{
    if (mVoiceWidget && !mVoiceWidget->isHidden())
        mVoiceWidget->hide();
}

void VexoraClientMain::on_btn_voice_clicked()
{
    if (!mVoiceWidget->isHidden()) {
        mVoiceWidget->hide();
        return;
    }
    // Above the button, 5 x scale pixels higher and 10 x scale to the left.
    const QPoint origin = ui->btn_voice->mapToGlobal(QPoint(0, 0));
    mVoiceWidget->move(origin + QPoint(int(-10 * mScale), int(-mVoiceWidget->height() - 5 * mScale)));
    mVoiceWidget->show();
}

void VexoraClientMain::dealVolume(int value)
{
    setVolume(value);
    updateVoiceButton(value);
}

void VexoraClientMain::setVolume(int value)
{
    saveVolume(value);
}

void VexoraClientMain::shortCutKeyMute()
{
    const int volume = readVolume() != 0 ? 0 : kUnmuteVolume;
    setVolume(volume);
    // The slider's own report then stores the same value once more.
    mVoiceWidget->setValue(volume);
    updateVoiceButton(volume);
}
