#pragma once

#include "connect/deviceentry.h"

#include <QWidget>

namespace Ui {
class VexoraDeviceItemWidget;
}

// One row of the device list: the receiver's name (cut with an ellipsis
// when it is too wide) above its address, and a connect button that hands
// the row's receiver on.
class VexoraDeviceItemWidget : public QWidget {
    Q_OBJECT
public:
    VexoraDeviceItemWidget(QWidget *parent, const DeviceEntry &entry);
    ~VexoraDeviceItemWidget() override;

    const DeviceEntry &entry() const { return m_entry; }

    // The width the name is cut to on a screen whose long side is longSide.
    static int nameWidthForLongSide(int longSide);

signals:
    void connect_device(QString ip, QString name, QString feature);

private slots:
    void on_btnConnect_clicked();

private:
    Ui::VexoraDeviceItemWidget *ui;
    DeviceEntry m_entry;
};
