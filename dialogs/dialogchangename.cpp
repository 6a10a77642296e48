/*
 * Edits one name in a line edit and passes it on. loadName fills the field from readClientName,
 * typing clears the refusal hint, and OK trims the text, hands it to the writer given at
 * construction, emits the signal and closes with accept. Both other buttons end in reject and
 * leave the writer uncalled.
 */
#include "dialogs/dialogchangename.h"

#include "engine/castingsettings.h"
#include "ui_dialogchangename.h"

#include <QRegExp>
#include <QRegExpValidator>

DialogChangeName::DialogChangeName(NameWriter writer, QWidget *parent)
    : FramedDialog(parent), ui(new Ui::DialogChangeName), m_writer(std::move(writer))
{
    ui->setupUi(this);
    setFrameFlags(Kind::Plain);
    // 13 characters (UTF-16 units) at most; empty while typing.
    ui->lineEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("^.{1,13}$")), ui->lineEdit));
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &DialogChangeName::textChangeEvent);
    sizeFrame(kFrame, {{"label_name", 18},
                       {"label_tip", 14},
                       {"lineEdit", 18},
                       {"label_empty", 14},
                       {"btn_ok", 16},
                       {"btn_cancel", 16}});
}

DialogChangeName::~DialogChangeName()
{
    delete ui;
}

void DialogChangeName::loadName()
{
    ui->lineEdit->setText(readClientName());
    ui->lineEdit->setFocus(Qt::OtherFocusReason);
    // Hidden here as well, because setText emits no textChanged when the stored name equals the
    // text already shown.
    ui->label_empty->hide();
}

void DialogChangeName::on_btn_ok_clicked()
{
    // Three blanks satisfy the validator but trim to nothing, so they are refused here.
    const QString name = ui->lineEdit->text().trimmed();
    if (name.isEmpty()) {
        ui->label_empty->show();
        ui->lineEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_writer)
        m_writer(name);
    ui->label_empty->hide();
    emit signalNameChange();
    accept();
}

void DialogChangeName::on_btn_cancel_clicked()
{
    reject();
}

void DialogChangeName::on_btn_close_clicked()
{
    reject();
}

void DialogChangeName::textChangeEvent(const QString &name)
{
    if (!name.isEmpty())
        ui->label_empty->hide();
}
