/*
 * Turns key presses into shortcut text shown in a label, which also serves as the store of the
 * result. setCurrentKey starts a capture, key presses replace the text and set m_captured, and OK
 * emits signalAccept if that flag is set; capturedKey then reads the result back from the label.
 */
#include "dialogs/dialoggetshorcut.h"

#include "core/logger.h"
#include "ui_dialoggetshorcut.h"

#include <QKeyEvent>
#include <QKeySequence>

DialogGetShorCut::DialogGetShorCut(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogGetShorCut)
{
    ui->setupUi(this);
    setFrameFlags(Kind::Plain);
    // Every key goes to the capture, none presses a button.
    ui->btn_cancel->setFocusPolicy(Qt::NoFocus);
    ui->btn_ok->setFocusPolicy(Qt::NoFocus);
    ui->btn_cancel->setAutoDefault(false);
    ui->btn_ok->setAutoDefault(false);
    setFocusPolicy(Qt::StrongFocus);
    sizeFrame(kFrame, {{"label_tip", 14}, {"btn_cancel", 14}, {"btn_ok", 14}, {"label_result", 18}});
    ui->label_result->clear();
}

DialogGetShorCut::~DialogGetShorCut()
{
    delete ui;
}

void DialogGetShorCut::setCurrentKey(const QString &text)
{
    m_captured = false;
    ui->label_result->setText(text);
}

QString DialogGetShorCut::capturedKey() const
{
    const QString text = ui->label_result->text();
    // The label shows the translated word; callers get the fixed one, whatever the language.
    return text == tr("NONE") ? QStringLiteral("NONE") : text;
}

void DialogGetShorCut::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    LOG_DEBUG() << "DialogGetShorCut::keyPressEvent" << " key " << key << " modifiers " << int(modifiers);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        QString text;
        // The prefixes follow this order however the keys were pressed: Alt, then Ctrl, then E
        // gives Ctrl+Alt+E.
        if (modifiers & Qt::ControlModifier) {
            LOG_DEBUG() << " Ctrl";
            text += QStringLiteral("Ctrl+");
        }
        if (modifiers & Qt::ShiftModifier) {
            LOG_DEBUG() << " shift";
            text += QStringLiteral("Shift+");
        }
        if (modifiers & Qt::AltModifier) {
            LOG_DEBUG() << " Alt";
            text += QStringLiteral("Alt+");
        }
        text += QKeySequence(key).toString(QKeySequence::PortableText);
        m_captured = true;
        ui->label_result->setText(text);
        // Nothing is passed on to QDialog, whose own key handling would close the dialog on
        // Escape.
        return;
    }
    // A modifier alone leaves an earlier result in place.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt)
        return;
    m_captured = true;
    ui->label_result->setText(tr("NONE"));
}

void DialogGetShorCut::on_btn_ok_clicked()
{
    if (m_captured)
        emit signalAccept();
    accept();
}

void DialogGetShorCut::on_btn_cancel_clicked()
{
    m_captured = false;
    reject();
}
