#pragma once

#include "connect/deviceentry.h"

#include <QListWidget>

class DeviceRegistry;

// The list of found receivers on the device list page: one row per entry of
// a device registry (the main window's by default), in the registry's order,
// kept equal to it by following the registry's row signals. The registry
// holds the entries, merges discovery's batches, purges and answers the
// connect helper's look-ups from its thread; the view shows the result and
// hands a row's receiver on when its connect button is clicked.
//
// Dragging with the left button scrolls the list like a wheel: a drag of n
// pixels turns it by a wheel delta of 2n, so the rows follow the pointer.
class VexoraDeviceListView : public QListWidget {
    Q_OBJECT
public:
    explicit VexoraDeviceListView(QWidget *parent = nullptr, DeviceRegistry *registry = nullptr);

    DeviceRegistry *registry() const { return m_registry; }

    // The registry's merge, purge, clearing and look-up.
    void updateAvailableDevices(const QList<DeviceEntry> &batch);
    void removeStaleDevices();
    void clearDevices();
    bool findDevice(const QString &ip, DeviceEntry *out) const;

    // The row height on a screen whose long side is longSide pixels.
    static int rowHeightForLongSide(int longSide);

signals:
    void connect_device_signal(QString ip, QString name, QString feature);

public slots:
    void connect_device(const QString &ip, const QString &name, const QString &feature);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Creates the row of entry at row, with its row widget.
    void addDeviceItem(const DeviceEntry &entry, int row);
    void removeDeviceItem(int row);

    DeviceRegistry *m_registry;
    int m_rowHeight;
    int m_lastY = 0;
};
