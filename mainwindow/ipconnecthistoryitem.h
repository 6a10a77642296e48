#pragma once

#include "connect/ipconnectdatahelper.h"

#include <QWidget>

namespace Ui {
class IPConnectHistoryItem;
}

// One row of the connect-history popup: the address, and the receiver's
// name in brackets when it has one, cut at the right when too wide.
class IPConnectHistoryItem : public QWidget {
    Q_OBJECT
public:
    IPConnectHistoryItem(QWidget *parent, const IPConnectData &data);
    ~IPConnectHistoryItem() override;

    // The width the text is cut to on a screen whose long side is longSide.
    static int textWidthForLongSide(int longSide);

private:
    Ui::IPConnectHistoryItem *ui;
};
