#pragma once

#include "connect/ipconnectdatahelper.h"

#include <QWidget>

namespace Ui {
class IPConnectHistoryItem;
}

// One row of the connect-history popup: the address, and the receiver's
// name in brackets when it has one, cut at the right with an ellipsis to
// the row's width (whole in the tooltip).
class IPConnectHistoryItem : public QWidget {
    Q_OBJECT
public:
    IPConnectHistoryItem(QWidget *parent, const IPConnectData &data);
    ~IPConnectHistoryItem() override;

private:
    Ui::IPConnectHistoryItem *ui;
};
