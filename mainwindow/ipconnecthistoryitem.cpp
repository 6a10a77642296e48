#include "mainwindow/ipconnecthistoryitem.h"

#include "widgetkit/getscreenlongside.h"
#include "ui_ipconnecthistoryitem.h"

#include <QFontMetrics>

namespace {

constexpr int kReferenceSide = 1920;
constexpr int kTextWidth = 240;

} // namespace

int IPConnectHistoryItem::textWidthForLongSide(int longSide)
{
    return longSide > kReferenceSide ? int(qint64(longSide) * kTextWidth / kReferenceSide) : kTextWidth;
}

IPConnectHistoryItem::IPConnectHistoryItem(QWidget *parent, const IPConnectData &data)
    : QWidget(parent), ui(new Ui::IPConnectHistoryItem)
{
    ui->setupUi(this);
    const int longSide = getScreenLongSide();
    const float r = longSide > kReferenceSide ? float(longSide) / kReferenceSide : 1.0f;
    QFont font = ui->label->font();
    font.setPixelSize(int(r * 12));
    font.setWeight(QFont::Normal);
    ui->label->setFont(font);

    const QString text = data.name.trimmed().isEmpty() ? tr("%1 ").arg(data.ip) : tr("%1 (%2)").arg(data.ip, data.name);
    ui->label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, textWidthForLongSide(longSide)));
}

IPConnectHistoryItem::~IPConnectHistoryItem()
{
    delete ui;
}

QString IPConnectHistoryItem::text() const
{
    return ui->label->text();
}
