/*
 * Fits the popup to the history rows that match the typed text and reports a clicked row's address
 * through ipClickSignal. showHistory refills the list first, because the row count decides whether
 * the popup hides or is resized and shown. A click is resolved through the same list.
 */
#include "mainwindow/ipconnecthistorywidget.h"

#include "connect/ipconnectdatahelper.h"
#include "core/logger.h"
#include "dialogs/dialogframe.h"
#include "mainwindow/pagescale.h"
#include "widgetkit/getscreenlongside.h"
#include "ui_ipconnecthistorywidget.h"

QSize IPConnectHistoryWidget::sizeFor(int rows, float r)
{
    // The 22 pixels are added after scaling: 3 rows at scale 2 give 528 by 202.
    return QSize(int(r * 264), int(float(rows * 30) * r + 22));
}

IPConnectHistoryWidget::IPConnectHistoryWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::IPConnectHistoryWidget)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->listWidget, &QListWidget::itemClicked, this, &IPConnectHistoryWidget::onItemClickedEvent);
    m_scale = pagescale::factorFor(getScreenLongSide());
}

IPConnectHistoryWidget::~IPConnectHistoryWidget()
{
    delete ui;
}

void IPConnectHistoryWidget::showHistory(const QString &text)
{
    if (IPConnectDataHelper::instance()->getIPConnectDataList().isEmpty())
        return;
    const int rows = ui->listWidget->updateData(text);
    if (rows == 0) {
        hide();
        return;
    }
    resize(sizeFor(rows, m_scale));
    show();
    // The popup is a child widget, so siblings stacked above would cover it.
    raise();
}

void IPConnectHistoryWidget::onItemClickedEvent(QListWidgetItem *item)
{
    LOG_DEBUG() << "IPConnectHistoryWidget::onItemClickedEvent";
    if (IPConnectDataHelper::instance()->getIPConnectDataList().isEmpty())
        return;
    const QString ip = ui->listWidget->ipAt(ui->listWidget->row(item));
    if (!ip.isEmpty())
        emit ipClickSignal(ip);
}

void IPConnectHistoryWidget::paintEvent(QPaintEvent *)
{
    dialogframe::paintBody(this);
}
