#include "connect/deviceregistry.h"
#include "mainwindow/vexoradevicelistview.h"

#include <QTest>

class TestDeviceListView : public QObject {
    Q_OBJECT

    // The view's rows as "name@ip", top to bottom.
    static QStringList rowsOf(const QListWidget &view)
    {
        QStringList rows;
        for (int i = 0; i < view.count(); ++i)
            rows.append(view.item(i)->text() + QLatin1Char('@') + view.item(i)->data(Qt::UserRole).toString());
        return rows;
    }
    static QStringList rowsOf(const DeviceRegistry &registry)
    {
        QStringList rows;
        for (const DeviceEntry &entry : registry.devices())
            rows.append(entry.name + QLatin1Char('@') + entry.ip);
        return rows;
    }

private slots:
    // The rows follow the registry through merges, replacements, purges and
    // clearing, and a view made later starts with what is listed.
    void followsTheRegistry()
    {
        DeviceRegistry registry;
        registry.updateAvailableDevices({{"Office", "10.0.0.2", "1"}, {"Den", "10.0.0.1", "1"}});
        VexoraDeviceListView early(nullptr, &registry);
        QCOMPARE(rowsOf(early), (QStringList{"Den@10.0.0.1", "Office@10.0.0.2"}));

        registry.updateAvailableDevices({{"Attic", "10.0.0.2", "1"}, {"Kitchen", "10.0.0.3", "1"}});
        QCOMPARE(rowsOf(early), (QStringList{"Attic@10.0.0.2", "Den@10.0.0.1", "Kitchen@10.0.0.3"}));
        VexoraDeviceListView late(nullptr, &registry);
        QCOMPARE(rowsOf(late), rowsOf(registry));

        registry.removeStaleDevices();
        registry.updateAvailableDevices({{"Kitchen", "10.0.0.3", "1"}});
        registry.removeStaleDevices();
        QCOMPARE(rowsOf(early), (QStringList{"Kitchen@10.0.0.3"}));
        QCOMPARE(rowsOf(late), rowsOf(early));

        registry.clearDevices();
        QCOMPARE(early.count(), 0);
        QCOMPARE(late.count(), 0);
    }

    // Without a registry of its own the view shows the main window's, the
    // one the connect helper asks.
    void defaultsToTheMainRegistry()
    {
        VexoraDeviceListView view;
        QCOMPARE(view.registry(), DeviceRegistry::instance());
    }
};

QTEST_MAIN(TestDeviceListView)
#include "tst_devicelistview.moc"
