#include "mainwindow/ipconnecthistoryitem.h"

#include "mainwindow/pagescale.h"
#include "widgetkit/getscreenlongside.h"
#include "ui_ipconnecthistoryitem.h"

#include <QFontMetrics>

int IPConnectHistoryItem::textWidthForLongSide(int longSide)
{
    return pagescale::lengthFor(longSide, 240);
}

IPConnectHistoryItem::IPConnectHistoryItem(QWidget *parent, const IPConnectData &data)
    : QWidget(parent), ui(new Ui::IPConnectHistoryItem)
{
    ui->setupUi(this);
    const int longSide = getScreenLongSide();
    pagescale::setPixelSize(ui->label, int(pagescale::factorFor(longSide) * 12));
    const QString text = data.name.trimmed().isEmpty() ? tr("%1 ").arg(data.ip) : tr("%1 (%2)").arg(data.ip, data.name);
    const QFontMetrics metrics(ui->label->font());
    ui->label->setText(metrics.elidedText(text, Qt::ElideRight, textWidthForLongSide(longSide)));
}

IPConnectHistoryItem::~IPConnectHistoryItem()
{
    delete ui;
}
