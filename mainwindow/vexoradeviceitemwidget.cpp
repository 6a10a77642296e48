/*
 * Fills one row of the device list from a DeviceEntry, with fonts and name width scaled to the
 * screen's long side. A click on its button only emits connect_device; connecting is left to
 * whoever receives the signal.
 */
#include "mainwindow/vexoradeviceitemwidget.h"

#include "mainwindow/pagescale.h"
#include "widgetkit/getscreenlongside.h"
#include "widgetkit/outsidetext.h"
#include "ui_vexoradeviceitemwidget.h"

#include <QFontMetrics>
#include <QTextDocument>

using pagescale::setPixelSize;

int VexoraDeviceItemWidget::nameWidthForLongSide(int longSide)
{
    return pagescale::lengthFor(longSide, 200);
}

VexoraDeviceItemWidget::VexoraDeviceItemWidget(QWidget *parent, const DeviceEntry &entry)
    : QWidget(parent), ui(new Ui::VexoraDeviceItemWidget), m_entry(entry)
{
    ui->setupUi(this);
    const int longSide = getScreenLongSide();
    const float r = pagescale::factorFor(longSide);
    setPixelSize(ui->btnConnect, int(r * 16));
    setPixelSize(ui->ip, int(r * 12));
    setPixelSize(ui->name, int(r * 16));
    setPixelSize(ui->time, int(r * 12));

    // The name and address come in a datagram from anyone on the network.
    outsidetext::keepPlain({ui->name, ui->ip});
    // Taken after setPixelSize, since the name must be measured in the font it is drawn with.
    const QFontMetrics metrics(ui->name->font());
    ui->name->setText(metrics.elidedText(m_entry.name, Qt::ElideRight, nameWidthForLongSide(longSide)));
    // The whole name, escaped into a paragraph: a tooltip would read markup.
    ui->name->setToolTip(Qt::convertFromPlainText(m_entry.name, Qt::WhiteSpaceNormal));
    ui->ip->setText(m_entry.ip);
    ui->btnConnect->setText(tr("connect"));
}

VexoraDeviceItemWidget::~VexoraDeviceItemWidget()
{
    delete ui;
}

void VexoraDeviceItemWidget::on_btnConnect_clicked()
{
    // Passes the whole name from the entry, not the label's text, which may end in an ellipsis.
    emit connect_device(m_entry.ip, m_entry.name, m_entry.feature);
}
