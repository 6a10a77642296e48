// The pieces of the connect pages on their own: the device list following a
// registry, its rows, drag scrolling, what the address input accepts, and
// the connect-history popup's filter, rows and size.
#include "connect/deviceregistry.h"
#include "connect/ipconnectdatahelper.h"
#include "mainwindow/deviceswidget.h"
#include "mainwindow/elidedlabel.h"
#include "mainwindow/ipconnecthistorywidget.h"
#include "mainwindow/vexoradeviceitemwidget.h"
#include "mainwindow/vexoradevicelistview.h"
#include "tests/support/privatedatafolder.h"
#include "widgetkit/mylineedit.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The list's rows as "name@ip", top to bottom, as their row widgets show them.
QStringList rowsOf(const QListWidget &view)
{
    QStringList rows;
    for (int i = 0; i < view.count(); ++i) {
        QWidget *row = view.itemWidget(view.item(i));
        rows.append(row->findChild<QLabel *>("name")->text() + QLatin1Char('@')
                    + row->findChild<QLabel *>("ip")->text());
    }
    return rows;
}

QStringList rowsOf(const DeviceRegistry &registry)
{
    QStringList rows;
    for (const DeviceEntry &entry : registry.devices())
        rows.append(entry.name + QLatin1Char('@') + entry.ip);
    return rows;
}

QStringList historyRows(QWidget &popup)
{
    auto *list = popup.findChild<QListWidget *>("listWidget");
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->itemWidget(list->item(i))->findChild<QLabel *>("label")->text();
    return rows;
}

} // namespace

class TestConnectPages : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder m_data;

    void setHistory(const QList<IPConnectData> &entries)
    {
        IPConnectDataHelper *store = IPConnectDataHelper::instance();
        store->writeIPConnectData(QString());
        store->reloadIPConnectData();
        for (const IPConnectData &entry : entries)
            store->insertIPConnectData(entry);
    }

private slots:
    void initTestCase() { QVERIFY(m_data.install()); }

    // The rows follow the registry through merges, replacements, purges and
    // clearing, and a view made later starts with what is listed.
    void listFollowsTheRegistry()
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

    // A row cuts a long name with an ellipsis, shows the address whole, and
    // its button hands the receiver on, capability text included.
    void rowShowsAndHandsOnItsReceiver()
    {
        DeviceRegistry registry;
        const QString longName = QStringLiteral("The Meeting Room On The Third Floor Next To The Kitchen");
        registry.updateAvailableDevices({{longName, "192.168.100.200", "100040"}});
        VexoraDeviceListView view(nullptr, &registry);
        QWidget *row = view.itemWidget(view.item(0));
        auto *name = row->findChild<QLabel *>("name");
        QVERIFY(name->text().endsWith(QChar(0x2026)));
        QVERIFY(longName.startsWith(name->text().chopped(1)));
        QVERIFY(name->fontMetrics().horizontalAdvance(name->text()) <= 200);
        QVERIFY(name->toolTip().contains(longName));
        QCOMPARE(row->findChild<QLabel *>("ip")->text(), QStringLiteral("192.168.100.200"));

        QSignalSpy picked(&view, &VexoraDeviceListView::connect_device_signal);
        QTest::mouseClick(row->findChild<QPushButton *>("btnConnect"), Qt::LeftButton);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0), (QVariantList{"192.168.100.200", longName, "100040"}));
    }

    // Dragging the list by n pixels scrolls it as a wheel turn of 2n does:
    // down toward the top, so the rows follow the pointer.
    void dragScrollsLikeTheWheel()
    {
        DeviceRegistry registry;
        QList<DeviceEntry> many;
        for (int i = 0; i < 30; ++i)
            many.append({QStringLiteral("Receiver %1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("10.0.0.%1").arg(i), "1"});
        registry.updateAvailableDevices(many);
        VexoraDeviceListView dragged(nullptr, &registry), wheeled(nullptr, &registry);
        for (VexoraDeviceListView *view : {&dragged, &wheeled}) {
            view->resize(400, 300);
            view->show();
            view->verticalScrollBar()->setValue(600);
        }
        QVERIFY(QTest::qWaitForWindowExposed(&dragged));

        const QPoint from(200, 100);
        QTest::mousePress(dragged.viewport(), Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 40)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(dragged.viewport(), &move);
        QTest::mouseRelease(dragged.viewport(), Qt::LeftButton, {}, from + QPoint(0, 40));

        QWheelEvent wheel(QPointF(from), QPointF(wheeled.viewport()->mapToGlobal(from)), QPoint(), QPoint(0, 80),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(wheeled.viewport(), &wheel);
        QVERIFY(dragged.verticalScrollBar()->value() < 600);
        QCOMPARE(dragged.verticalScrollBar()->value(), wheeled.verticalScrollBar()->value());
    }

    // What the address input lets through, and how it shows it.
    void addressInputAccepts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("lower case shown in upper case") << "abcdefgh" << "ABCDEFGH";
        QTest::newRow("an address") << "192.168.1.20" << "192.168.1.20";
        QTest::newRow("no minus sign") << "10-0.0.1" << "100.0.1";
        QTest::newRow("no blank, no colon") << "1 2:3" << "123";
        QTest::newRow("at most 15 characters") << "1234567890123456" << "123456789012345";
    }
    void addressInputAccepts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        DevicesWidget page;
        auto *edit = page.findChild<MyLineEdit *>("lineEdit_pincode");
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
    }

    // The popup lists the entries whose address starts with the typed text,
    // newest first, and hides when none does.
    void historyFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("one match") << "192.168.1" << QStringList{"192.168.1.5 (Office)"};
        QTest::newRow("both, newest first") << "192" << QStringList{"192.168.1.5 (Office)", "192.168.2.9 "};
        QTest::newRow("nothing typed: all") << "" << QStringList{"192.168.1.5 (Office)", "192.168.2.9 "};
        QTest::newRow("no match") << "10" << QStringList();
    }
    void historyFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, rows);
        // A name of blanks counts as none.
        setHistory({{"   ", "192.168.2.9", 1000}, {"Office", "192.168.1.5", 2000}});
        QWidget window;
        IPConnectHistoryWidget popup(&window);
        popup.showHistory(QString());
        QVERIFY(!popup.isHidden());
        popup.showHistory(typed);
        QCOMPARE(!popup.isHidden(), !rows.isEmpty());
        if (rows.isEmpty())
            return;
        QCOMPARE(historyRows(popup), rows);
        QCOMPARE(popup.height(), int(float(rows.size() * 30) + 22));
    }

    // Rows: a long name is cut at the right to the row's width (whole when
    // the popup is wide enough), the address stays; five rows make the popup
    // 172 pixels high; a click reports the row's address; an empty history
    // never opens it.
    void historyRowsAndClicks()
    {
        QWidget window;
        IPConnectHistoryWidget popup(&window);
        popup.hide();
        setHistory({});
        popup.showHistory(QString());
        QVERIFY(popup.isHidden());

        const QString longName = QStringLiteral("A Receiver With A Remarkably Long Name In The Hall");
        setHistory({{"a", "10.0.0.1", 1}, {"b", "10.0.0.2", 2}, {"c", "10.0.0.3", 3}, {"d", "10.0.0.4", 4},
                    {longName, "10.0.0.5", 5}});
        popup.showHistory(QString());
        QCOMPARE(popup.height(), 172);
        const QString whole = QStringLiteral("10.0.0.5 (%1)").arg(longName);
        QCOMPARE(historyRows(popup).first(), whole);

        window.resize(700, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *first = qobject_cast<ElidedLabel *>(
            popup.findChild<QListWidget *>("listWidget")->itemWidget(popup.findChild<QListWidget *>("listWidget")->item(0))
                ->findChild<QLabel *>("label"));
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->shownText().endsWith(QChar(0x2026)), 20000);
        QVERIFY(first->shownText().startsWith(QStringLiteral("10.0.0.5 (A Receiver")));
        QVERIFY(first->toolTip().contains(longName));
        popup.resize(660, popup.height());
        QTRY_COMPARE_WITH_TIMEOUT(first->shownText(), whole, 20000);
        QSignalSpy clicked(&popup, &IPConnectHistoryWidget::ipClickSignal);
        auto *list = popup.findChild<QListWidget *>("listWidget");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral("10.0.0.3"));
    }
};

QTEST_MAIN(TestConnectPages)
#include "tst_connectpages.moc"
