#pragma once

#include <QWidget>

namespace Ui {
class HistoryWidget;
}

// The connect-history panel that can slide in above the device list: a
// picture and "no device found".
class HistoryWidget : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWidget(QWidget *parent = nullptr);
    ~HistoryWidget() override;

private:
    Ui::HistoryWidget *ui;
};
