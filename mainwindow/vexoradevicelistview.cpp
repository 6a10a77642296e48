/*
 * Shows the registry's entries as rows, each an item with its own row widget. The constructor
 * first subscribes to the registry's signals and then fills the list from the entries it already
 * holds. Updates, purges and clearing are passed to the registry, and the rows change when its
 * signals arrive. A row's connect click goes through connect_device() and leaves as
 * connect_device_signal.
 */
#include "mainwindow/vexoradevicelistview.h"

#include "connect/deviceregistry.h"
#include "mainwindow/pagescale.h"
#include "mainwindow/vexoradeviceitemwidget.h"
#include "widgetkit/getscreenlongside.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

int VexoraDeviceListView::rowHeightForLongSide(int longSide)
{
    return pagescale::lengthFor(longSide, 60);
}

VexoraDeviceListView::VexoraDeviceListView(QWidget *parent, DeviceRegistry *registry)
    : QListWidget(parent),
      m_registry(registry ? registry : DeviceRegistry::instance()),
      m_rowHeight(rowHeightForLongSide(getScreenLongSide()))
{
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    connect(m_registry, &DeviceRegistry::deviceInserted, this,
            [this](int row, const DeviceEntry &entry) { addDeviceItem(entry, row); });
    connect(m_registry, &DeviceRegistry::deviceRemoved, this, &VexoraDeviceListView::removeDeviceItem);
    connect(m_registry, &DeviceRegistry::devicesCleared, this, &QListWidget::clear);
    const QList<DeviceEntry> entries = m_registry->devices();
    for (int row = 0; row < entries.size(); ++row)
        addDeviceItem(entries.at(row), row);
}

void VexoraDeviceListView::updateAvailableDevices(const QList<DeviceEntry> &batch)
{
    m_registry->updateAvailableDevices(batch);
}

void VexoraDeviceListView::removeStaleDevices()
{
    m_registry->removeStaleDevices();
}

void VexoraDeviceListView::clearDevices()
{
    m_registry->clearDevices();
}

bool VexoraDeviceListView::findDevice(const QString &ip, DeviceEntry *out) const
{
    return m_registry->findDevice(ip, *out);
}

void VexoraDeviceListView::addDeviceItem(const DeviceEntry &entry, int row)
{
    auto *item = new QListWidgetItem();
    item->setSizeHint(QSize(m_rowHeight, m_rowHeight));
    auto *rowWidget = new VexoraDeviceItemWidget(this, entry);
    connect(rowWidget, &VexoraDeviceItemWidget::connect_device, this, &VexoraDeviceListView::connect_device);
    // The item must be in the list before setItemWidget(), which finds its place by the item's
    // index.
    insertItem(row, item);
    setItemWidget(item, rowWidget);
}

void VexoraDeviceListView::removeDeviceItem(int row)
{
    // The row widget goes with its item.
    delete takeItem(row);
}

void VexoraDeviceListView::connect_device(const QString &ip, const QString &name, const QString &feature)
{
    emit connect_device_signal(ip, name, feature);
}

void VexoraDeviceListView::mousePressEvent(QMouseEvent *event)
{
    m_lastY = qRound(event->localPos().y());
    QListWidget::mousePressEvent(event);
}

void VexoraDeviceListView::mouseMoveEvent(QMouseEvent *event)
{
    // An exact comparison: with a second button held as well, nothing scrolls. The base class gets
    // the move in neither case.
    if (event->buttons() != Qt::LeftButton)
        return;
    const int y = qRound(event->localPos().y());
    // Moving from y 100 to y 110 gives a delta of 2 * 10 = 20, positive like a wheel turned up, so
    // the rows move down with the pointer. m_lastY then becomes 110, so each move counts only its
    // own step.
    QWheelEvent wheel(event->localPos(), event->screenPos(), QPoint(), QPoint(0, 2 * (y - m_lastY)), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    wheelEvent(&wheel);
    m_lastY = y;
}
