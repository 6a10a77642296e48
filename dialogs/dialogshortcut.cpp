/*
 * Links three stored key texts to global hot keys and to the buttons that show them. The settings
 * file is the single source: a change is written there first, then all the hot keys are dropped
 * and built again from what is stored. A pressed hot key runs a private slot that emits the
 * matching signal, so listeners stay connected while the hot key objects are replaced.
 */
#include "dialogs/dialogshortcut.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "platform/globalhotkey.h"
#include "ui_dialogshortcut.h"
#include "widgetkit/getscreenlongside.h"

#include <QKeySequence>
#include <QPushButton>
#include <QSettings>

namespace {

struct ActionInfo {
    const char *key;
    const char *defaultKey;
};

// Indexed by DialogShortcut::Action, so the rows must keep the order of that enum, as must the
// button and handler arrays in setShortcutKey. Mute is 2 and takes the third row. The index is not
// range-checked.
const ActionInfo kActions[] = {
    {"/other/CastShortcut", "Ctrl+E"},
    {"/other/PauseCastShortcut", "Ctrl+P"},
    {"/other/MuteShortcut", "Ctrl+Alt+M"},
};

// The stored marker stays untranslated, and only the text shown goes through tr(), so the file
// reads the same in every language.
const QString kNone = QStringLiteral("NONE");

} // namespace

QString DialogShortcut::settingsKey(int action)
{
    return QString::fromLatin1(kActions[action].key);
}

QString DialogShortcut::defaultKey(int action)
{
    return QString::fromLatin1(kActions[action].defaultKey);
}

QString DialogShortcut::storedKey(int action)
{
    const QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    const QString key = settings.value(settingsKey(action)).toString();
    // An empty value counts as unset, so clearing the PauseResume entry brings back Ctrl+P; only
    // the marker turns a shortcut off.
    return key.isEmpty() ? defaultKey(action) : key;
}

DialogShortcut::DialogShortcut(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogShortcut)
{
    ui->setupUi(this);
    setFrameFlags(Kind::Plain);
    sizeFrame(kFrame, {{"label_start_stop", 14},
                       {"label_pause_resume", 14},
                       {"label_mute", 14},
                       {"btn_start_end", 14},
                       {"btn_pause_resume", 14},
                       {"btn_mute", 14},
                       {"btn_OK", 14},
                       {"label_to_default", 12},
                       {"label_title", 19}});
    // Rows grow with the frame: a long side of 2560 gives a frame side of 460, a scale of about
    // 1.31 and rows of 34 pixels, while 1920 stays at 26.
    const int rowHeight = int(frameScale(getScreenLongSide(), kFrame) * 26);
    for (QWidget *w : {static_cast<QWidget *>(ui->widget_shortcut_title), static_cast<QWidget *>(ui->widget_bottom),
                       static_cast<QWidget *>(ui->btn_start_end), static_cast<QWidget *>(ui->btn_pause_resume),
                       static_cast<QWidget *>(ui->btn_mute)})
        w->setFixedHeight(rowHeight);
    setShortcutKey();
    connect(ui->label_to_default, &ClickableLabel::clicked, this, &DialogShortcut::toDefault);
    connect(&m_capture, &DialogGetShorCut::signalAccept, this, &DialogShortcut::changeShortcutKey);
}

DialogShortcut::~DialogShortcut()
{
    releaseShortcuts();
    delete ui;
}

void DialogShortcut::prepare() {}

bool DialogShortcut::isRegistered(int action) const
{
    // The slot is null for an action without a shortcut, which counts as not registered.
    return m_hotkeys[action] && m_hotkeys[action]->isRegistered();
}

// Expects empty hot key slots, so releaseShortcuts must run before any repeat call. An action set
// to the marker skips its slot and would otherwise keep the old hot key. For the others,
// make_unique builds the new object before the assignment destroys the old one, so both would
// exist at once.
void DialogShortcut::setShortcutKey()
{
    QPushButton *const buttons[] = {ui->btn_start_end, ui->btn_pause_resume, ui->btn_mute};
    void (DialogShortcut::*const handlers[])() = {&DialogShortcut::shortCutKeyStartCast,
                                               &DialogShortcut::shortCutKeyPauseCast, &DialogShortcut::shortCutKeyMute};
    for (int action = 0; action < 3; ++action) {
        const QString key = storedKey(action);
        if (key == kNone) {
            buttons[action]->setText(tr("NONE"));
            continue;
        }
        buttons[action]->setText(key);
        // The portable form matches stored text such as "Ctrl+E" whatever the user's language.
        m_hotkeys[action] =
            std::make_unique<plat::GlobalHotkey>(QKeySequence::fromString(key, QKeySequence::PortableText));
        connect(m_hotkeys[action].get(), &plat::GlobalHotkey::activated, this, handlers[action]);
    }
}

// Leaves every slot null, so calling it again does nothing.
void DialogShortcut::releaseShortcuts()
{
    for (auto &hotkey : m_hotkeys) {
        if (hotkey)
            disconnect(hotkey.get(), nullptr, this, nullptr);
        hotkey.reset();
    }
}

void DialogShortcut::toDefault()
{
    LOG_DEBUG() << "DialogShortcut::toDefault";
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    // Writes the defaults out in full, which also replaces a stored marker.
    for (int action = 0; action < 3; ++action)
        settings.setValue(settingsKey(action), defaultKey(action));
    settings.sync();
    releaseShortcuts();
    setShortcutKey();
}

void DialogShortcut::changeAction(int action)
{
    // show() below returns at once, so the action is remembered here for changeShortcutKey, which
    // runs when the capture dialog accepts.
    m_action = action;
    QString key = storedKey(action);
    if (key == kNone)
        key = tr("NONE");
    // Centres the capture dialog over this one: at x 100 with widths 370 and 300 it lands at 100 +
    // 35 = 135.
    m_capture.move(x() + (width() - m_capture.width()) / 2, y() + (height() - m_capture.height()) / 2);
    m_capture.setCurrentKey(key);
    m_capture.setModal(true);
    m_capture.show();
}

void DialogShortcut::on_btn_start_end_clicked()
{
    changeAction(StartStop);
}

void DialogShortcut::on_btn_pause_resume_clicked()
{
    changeAction(PauseResume);
}

void DialogShortcut::on_btn_mute_clicked()
{
    changeAction(Mute);
}

void DialogShortcut::changeShortcutKey()
{
    // Negative until a shortcut button has been pressed, when there is no action to store a key
    // for.
    if (m_action < 0)
        return;
    const QString key = m_capture.capturedKey();
    LOG_DEBUG() << " action " << m_action << " key " << key;
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    settings.setValue(settingsKey(m_action), key);
    settings.sync();
    releaseShortcuts();
    setShortcutKey();
}

void DialogShortcut::on_btn_OK_clicked()
{
    // Changes are saved as they are made, so OK and close differ only in the dialog's result, and
    // neither undoes anything.
    accept();
}

void DialogShortcut::on_btn_close_clicked()
{
    reject();
}

void DialogShortcut::shortCutKeyStartCast()
{
    LOG_DEBUG() << "DialogShortcut::shortCutKeyStartCast";
    emit signal_start_cast();
}

void DialogShortcut::shortCutKeyPauseCast()
{
    LOG_DEBUG() << "DialogShortcut::shortCutKeyPauseCast";
    emit signal_pause_cast();
}

void DialogShortcut::shortCutKeyMute()
{
    LOG_DEBUG() << "DialogShortcut::shortCutKeyMute";
    emit signal_mute();
}
