#include "mainwindow/vexoradeviceitemwidget.h"

#include "widgetkit/getscreenlongside.h"
#include "ui_vexoradeviceitemwidget.h"

#include <QFontMetrics>

namespace {

constexpr int kReferenceSide = 1920;
constexpr int kNameWidth = 200;

void setPixelSize(QWidget *w, int pixels)
{
    QFont font = w->font();
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    w->setFont(font);
}

} // namespace

int VexoraDeviceItemWidget::nameWidthForLongSide(int longSide)
{
    return longSide > kReferenceSide ? longSide * kNameWidth / kReferenceSide : kNameWidth;
}

VexoraDeviceItemWidget::VexoraDeviceItemWidget(QWidget *parent, const DeviceEntry &entry)
    : QWidget(parent), ui(new Ui::VexoraDeviceItemWidget), m_entry(entry)
{
    ui->setupUi(this);
    const int longSide = getScreenLongSide();
    const float r = longSide > kReferenceSide ? float(longSide) / kReferenceSide : 1.0f;
    setPixelSize(ui->btnConnect, int(r * 16));
    setPixelSize(ui->ip, int(r * 12));
    setPixelSize(ui->name, int(r * 16));
    setPixelSize(ui->time, int(r * 12));

    const QFontMetrics metrics(ui->name->font());
    ui->name->setText(metrics.elidedText(m_entry.name, Qt::ElideRight, nameWidthForLongSide(longSide)));
    ui->ip->setText(m_entry.ip);
    ui->btnConnect->setText(tr("connect"));
}

VexoraDeviceItemWidget::~VexoraDeviceItemWidget()
{
    delete ui;
}

void VexoraDeviceItemWidget::on_btnConnect_clicked()
{
    emit connect_device(m_entry.ip, m_entry.name, m_entry.feature);
}
