#include "mainwindow/widget_voice.h"

#include "core/logger.h"
#include "dialogs/windowshaper.h"
#include "mainwindow/pagescale.h"
#include "ui_widget_voice.h"

#include <QPainter>
#include <QtDebug>

widget_voice::widget_voice(QWidget *parent) : QWidget(parent), ui(new Ui::widget_voice)
{
    ui->setupUi(this);
    ui->slider_voice->setRange(0, 100);
    connect(ui->slider_voice, &QSlider::valueChanged, this, &widget_voice::dealSliderMove);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    WindowShaper::attach(this);
}

widget_voice::~widget_voice()
{
    delete ui;
}

void widget_voice::applyScale(float scale)
{
    pagescale::setPixelSize(ui->labelVol, int(scale * 14));
    if (scale <= 1)
        return;
    resize(int(56 * scale), int(180 * scale));
    const int b = int(18 * scale);
    const QString sheet =
        QStringLiteral("QSlider::add-page:vertical {background: #DC4B29; border-radius:2px;}")
        + QStringLiteral("QSlider::sub-page:vertical { background: #cccccc;border-radius:2px; }")
        + QStringLiteral(" QSlider::groove:vertical {border: 1px solid #999999; width:3px;border-radius:2px;}")
        + QStringLiteral(" QSlider::handle:vertical {height:%1px;width:%1px;border-radius:%2px;"
                         "border:none;background:#DC4B29;margin:%3px;}")
              .arg(b)
              .arg(int(b * 0.5))
              .arg(-int((b - 3) * 0.5 + 0.5));
    LOG_DEBUG() << "sss::" << sheet;
    ui->slider_voice->setStyleSheet(sheet);
}

void widget_voice::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // The card is the form's background picture, whose edge is a soft,
    // semi-transparent ring: without a compositing manager it cannot show,
    // and the white card would vanish into the white page. The card is
    // then drawn beneath the picture with an opaque outline where the
    // ring's darkest line lies.
    const qreal scale = width() / 56.0; // the picture's width at scale 1
    const int inset = int(3 * scale);
    QPainter painter(this);
    WindowShaper::paintOpaqueEdge(painter, rect().adjusted(inset, inset, -inset, -inset), 5 * scale, true);
}

void widget_voice::setValue(int value)
{
    ui->slider_voice->setSliderPosition(value);
    // The label follows even when the slider already stood there.
    ui->labelVol->setText(QString::number(ui->slider_voice->value()));
}

void widget_voice::dealSliderMove(int value)
{
    qDebug() << "slide value " << value;
    emit sliderMoved(value);
    ui->labelVol->setText(QString::number(value));
}
