/*
 * Fills the popup's rows from the stored history and keeps the matching entries in m_shown.
 * updateData empties both, then addHistoryItem appends to both in one step, so row n of the list
 * is entry n of m_shown. ipAt relies on that to turn a row back into an address.
 */
#include "mainwindow/ipconnecthistorylistview.h"

#include "core/logger.h"
#include "mainwindow/addressinput.h"
#include "mainwindow/ipconnecthistoryitem.h"
#include "mainwindow/pagescale.h"
#include "widgetkit/getscreenlongside.h"

int IPConnectHistoryListView::rowHeightForLongSide(int longSide)
{
    return pagescale::lengthFor(longSide, 30);
}

IPConnectHistoryListView::IPConnectHistoryListView(QWidget *parent)
    : QListWidget(parent), m_rowHeight(rowHeightForLongSide(getScreenLongSide()))
{
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int IPConnectHistoryListView::updateData(const QString &input)
{
    LOG_DEBUG() << "IPConnectHistoryListView::updateData" << " input:" << AddressInput::forLog(input);
    clear();
    m_shown.clear();
    const QList<IPConnectData> entries = IPConnectDataHelper::instance()->getIPConnectDataList();
    if (entries.isEmpty())
        return 0;
    if (!input.isEmpty()) {
        LOG_DEBUG() << "input is not Empty input is:" << AddressInput::forLog(input);
    } else {
        LOG_DEBUG() << "input isEmpty";
    }
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (input.isEmpty() || it->ip.startsWith(input))
            addHistoryItem(*it);
    }
    return count();
}

void IPConnectHistoryListView::addHistoryItem(const IPConnectData &data)
{
    // Passing the list as parent already appends the row.
    auto *item = new QListWidgetItem(this);
    item->setSizeHint(QSize(m_rowHeight, m_rowHeight));
    setItemWidget(item, new IPConnectHistoryItem(this, data));
    m_shown.append(data);
}

QString IPConnectHistoryListView::ipAt(int row) const
{
    return row >= 0 && row < m_shown.size() ? m_shown.at(row).ip : QString();
}
