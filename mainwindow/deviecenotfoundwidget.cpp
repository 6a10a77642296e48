/*
 * Runs the page shown while no receiver is listed, passing everything about the typed address to
 * one AddressInput. The constructor attaches that object to the form's line edit, label and enter
 * button; text changes, focus changes, key presses and the enter action are then forwarded to it.
 * setSearching switches between the two looks, and setScale recomputes the sizes from their values
 * at scale 1.
 */
#include "mainwindow/deviecenotfoundwidget.h"

#include "mainwindow/pagescale.h"
#include "widgetkit/animatewhilevisible.h"
#include "widgetkit/outsidetext.h"
#include "ui_deviecenotfoundwidget.h"

#include <QKeyEvent>
#include <QMovie>

using pagescale::setPixelSize;

namespace {

// Side of the searching animation at scale 1; it stays square.
constexpr int kAnimationSide = 90;

} // namespace

DevieceNotFoundWidget::DevieceNotFoundWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::DevieceNotFoundWidget), m_movie(new QMovie(this))
{
    ui->setupUi(this);
    outsidetext::keepPlain({ui->label_current_net}); // it may hold the name of a wireless network
    m_movie->setFileName(QStringLiteral(":/res/ui/main_finding.gif"));
    m_movie->setScaledSize(QSize(kAnimationSide, kAnimationSide));
    ui->label_find_device_gif->setMovie(m_movie);
    animateWhileVisible(ui->label_find_device_gif, m_movie);

    // Attached before the two connects below, so neither signal can reach the input before it has
    // its widgets.
    m_input.attach("DevieceNotFoundWidget", ui->lineEdit_pincode, ui->label_empty, ui->btn_enter,
                   tr("str_input_ip_pincode"));
    ui->btn_help->hide();
    ui->btn_help_text->hide();
    connect(ui->lineEdit_pincode, &MyLineEdit::focusChangeSignal, this,
            &DevieceNotFoundWidget::lineEditFocusChangeEvent);
    connect(ui->lineEdit_pincode, &QLineEdit::textChanged, this, &DevieceNotFoundWidget::textChangeEvent);
}

DevieceNotFoundWidget::~DevieceNotFoundWidget()
{
    // Frees only the Ui struct; the widgets and m_movie are children of this page and go with it.
    delete ui;
}

void DevieceNotFoundWidget::setScale(float scale)
{
    m_scale = scale;
    // Sizes are cut to whole pixels: scale 1.5 gives a page of 1290 by 885.
    resize(int(scale * 860), int(scale * 590));
    setPixelSize(ui->label_connect_same_net, int(scale * 18));
    setPixelSize(ui->label_current_net, int(scale * 16));
    setPixelSize(ui->lineEdit_pincode, int(scale * 16));
    setPixelSize(ui->btn_help_text, int(scale * 16));
    setPixelSize(ui->label_empty, int(scale * 15));
    const int enterSide = int(scale * 28);
    ui->btn_enter->setFixedSize(enterSide, enterSide);
    const int side = int(scale * kAnimationSide);
    m_movie->setScaledSize(QSize(side, side));
    ui->btn_expansion->hide();
}

void DevieceNotFoundWidget::setSearching(bool searching)
{
    if (searching) {
        // Done on each call with true, even if the page is already searching, so a repeated call
        // also clears the input.
        m_input.clear();
        ui->label_connect_same_net->show();
        ui->widget_pincode->show();
        ui->label_current_net->setStyleSheet(QStringLiteral("color:#9A9A9A;"));
    } else {
        ui->label_connect_same_net->hide();
        ui->widget_pincode->hide();
        ui->label_current_net->setStyleSheet(QStringLiteral("color:red;"));
    }
}

void DevieceNotFoundWidget::clearInput()
{
    m_input.clear();
}

void DevieceNotFoundWidget::focusInput()
{
    m_input.focus();
}

void DevieceNotFoundWidget::setNetworkText(const QString &text)
{
    ui->label_current_net->setText(text);
}

void DevieceNotFoundWidget::connectByHistory(const QString &ip)
{
    m_input.setText(ip);
    on_btn_enter_clicked();
}

// setupUi connects this slot to btn_enter by its name, so renaming either one breaks the button
// without a compile error.
void DevieceNotFoundWidget::on_btn_enter_clicked()
{
    m_input.enter();
}

void DevieceNotFoundWidget::textChangeEvent(const QString &name)
{
    m_input.textChanged(name);
}

void DevieceNotFoundWidget::lineEditFocusChangeEvent(bool focused)
{
    m_input.focusChanged(focused);
}

void DevieceNotFoundWidget::keyPressEvent(QKeyEvent *event)
{
    // A key the input does not take goes to the base class, which lets it travel on to the parent.
    if (!m_input.handleKey(event))
        QWidget::keyPressEvent(event);
}
