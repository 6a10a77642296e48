#include "mainwindow/ipconnecthistoryitem.h"

#include "mainwindow/pagescale.h"
#include "widgetkit/getscreenlongside.h"
#include "widgetkit/outsidetext.h"
#include "ui_ipconnecthistoryitem.h"


IPConnectHistoryItem::IPConnectHistoryItem(QWidget *parent, const IPConnectData &data)
    : QWidget(parent), ui(new Ui::IPConnectHistoryItem)
{
    ui->setupUi(this);
    outsidetext::keepPlain({ui->label}); // the receiver named itself
    const int longSide = getScreenLongSide();
    // 14 pixels, as the address typed above it: 12 read as small print.
    pagescale::setPixelSize(ui->label, int(pagescale::factorFor(longSide) * 14));
    // Cut with an ellipsis to the row's width, however wide the popup.
    ui->label->setText(data.name.trimmed().isEmpty() ? tr("%1 ").arg(data.ip) : tr("%1 (%2)").arg(data.ip, data.name));
}

IPConnectHistoryItem::~IPConnectHistoryItem()
{
    delete ui;
}
