#include "connect/deviceregistry.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <atomic>

// Steps and rows are written as text: an entry is "name@ip:feature", a batch
// is its entries separated by blanks, "purge" runs the purge and "clear"
// empties the registry.
namespace {

DeviceEntry entryOf(const QString &text)
{
    const int at = text.indexOf(QLatin1Char('@'));
    const int colon = text.indexOf(QLatin1Char(':'), at);
    return {text.left(at), text.mid(at + 1, colon - at - 1), text.mid(colon + 1)};
}

QString textOf(const DeviceEntry &entry)
{
    return entry.name + QLatin1Char('@') + entry.ip + QLatin1Char(':') + entry.feature;
}

QString rowsOf(const QList<DeviceEntry> &entries)
{
    QStringList rows;
    for (const DeviceEntry &entry : entries)
        rows.append(textOf(entry));
    return rows.join(QLatin1Char(' '));
}

void runStep(DeviceRegistry &registry, const QString &step)
{
    if (step == QLatin1String("purge")) {
        registry.removeStaleDevices();
    } else if (step == QLatin1String("clear")) {
        registry.clearDevices();
    } else {
        QList<DeviceEntry> batch;
        for (const QString &text : step.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            batch.append(entryOf(text));
        registry.updateAvailableDevices(batch);
    }
}

// Applies the registry's row signals to a plain list, as a view does.
struct Mirror : QObject {
    QList<DeviceEntry> rows;
    QStringList changes;
    explicit Mirror(DeviceRegistry &registry)
    {
        connect(&registry, &DeviceRegistry::deviceInserted, this, [this](int row, const DeviceEntry &entry) {
            rows.insert(row, entry);
            changes.append(QStringLiteral("+%1 %2").arg(row).arg(textOf(entry)));
        });
        connect(&registry, &DeviceRegistry::deviceRemoved, this, [this](int row) {
            rows.removeAt(row);
            changes.append(QStringLiteral("-%1").arg(row));
        });
        connect(&registry, &DeviceRegistry::devicesCleared, this, [this] {
            rows.clear();
            changes.append(QStringLiteral("clear"));
        });
    }
};

} // namespace

class TestDeviceRegistry : public QObject {
    Q_OBJECT
private slots:
    // Merge and purge: the rows that stay, and the row changes announced on
    // the way (the last step's only, so each case shows what it is about).
    void mergeAndPurge_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QStringList>("lastChanges");

        QTest::newRow("names in collation order")
            << QStringList{"Kitchen@10.0.0.3:1 Den@10.0.0.1:1 Office@10.0.0.2:1"}
            << "Den@10.0.0.1:1 Kitchen@10.0.0.3:1 Office@10.0.0.2:1"
            << QStringList{"+0 Kitchen@10.0.0.3:1", "+0 Den@10.0.0.1:1", "+2 Office@10.0.0.2:1"};
        QTest::newRow("an unchanged receiver keeps its row")
            << QStringList{"A@10.0.0.1:1 B@10.0.0.2:1", "B@10.0.0.2:1 A@10.0.0.1:1"}
            << "A@10.0.0.1:1 B@10.0.0.2:1" << QStringList{};
        QTest::newRow("a new name: old row out, new row at its sorted place")
            << QStringList{"B@10.0.0.2:1 C@10.0.0.3:1", "D@10.0.0.2:1"}
            << "C@10.0.0.3:1 D@10.0.0.2:1" << QStringList{"-0", "+1 D@10.0.0.2:1"};
        QTest::newRow("a new capability text with the same name")
            << QStringList{"A@10.0.0.1:1 B@10.0.0.2:1", "A@10.0.0.1:40"}
            << "A@10.0.0.1:40 B@10.0.0.2:1" << QStringList{"-0", "+0 A@10.0.0.1:40"};
        QTest::newRow("one address, two names in one batch: the later one")
            << QStringList{"X@10.0.0.1:1 Y@10.0.0.1:1"} << "Y@10.0.0.1:1"
            << QStringList{"+0 X@10.0.0.1:1", "-0", "+0 Y@10.0.0.1:1"};
        QTest::newRow("the same entry twice in one batch: one row")
            << QStringList{"A@10.0.0.1:1 A@10.0.0.1:1"} << "A@10.0.0.1:1" << QStringList{"+0 A@10.0.0.1:1"};
        QTest::newRow("equal names: the newer row goes above")
            << QStringList{"Box@10.0.0.1:1", "Box@10.0.0.2:1"} << "Box@10.0.0.2:1 Box@10.0.0.1:1"
            << QStringList{"+0 Box@10.0.0.2:1"};
        QTest::newRow("a purge keeps what was reported since the previous one")
            << QStringList{"A@10.0.0.1:1 B@10.0.0.2:1", "purge"} << "A@10.0.0.1:1 B@10.0.0.2:1" << QStringList{};
        QTest::newRow("silent since the previous purge: removed")
            << QStringList{"A@10.0.0.1:1 B@10.0.0.2:1 C@10.0.0.3:1", "purge", "B@10.0.0.2:1", "purge"}
            << "B@10.0.0.2:1" << QStringList{"-0", "-1"};
        QTest::newRow("no batch between two purges: every row goes")
            << QStringList{"A@10.0.0.1:1 B@10.0.0.2:1", "purge", "purge"} << "" << QStringList{"-0", "-0"};
        QTest::newRow("a renamed receiver's old name does not keep it")
            << QStringList{"A@10.0.0.1:1", "purge", "Z@10.0.0.1:1", "purge"} << "Z@10.0.0.1:1" << QStringList{};
        QTest::newRow("clear forgets the seen list too")
            << QStringList{"A@10.0.0.1:1", "clear", "purge"} << "" << QStringList{};
        QTest::newRow("after clear a batch lists again")
            << QStringList{"A@10.0.0.1:1", "clear", "A@10.0.0.1:1"} << "A@10.0.0.1:1"
            << QStringList{"+0 A@10.0.0.1:1"};
    }
    void mergeAndPurge()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, rows);
        QFETCH(QStringList, lastChanges);
        DeviceRegistry registry;
        Mirror mirror(registry);
        for (const QString &step : steps) {
            mirror.changes.clear();
            runStep(registry, step);
            // After every step a view that followed the signals shows the list.
            QCOMPARE(rowsOf(mirror.rows), rowsOf(registry.devices()));
        }
        QCOMPARE(rowsOf(registry.devices()), rows);
        QCOMPARE(registry.count(), registry.devices().size());
        QCOMPARE(mirror.changes, lastChanges);
    }

    // A view made later starts from devices(); clear is one signal.
    void clearIsOneSignal()
    {
        DeviceRegistry registry;
        runStep(registry, QStringLiteral("A@10.0.0.1:1 B@10.0.0.2:1"));
        Mirror mirror(registry);
        mirror.rows = registry.devices();
        registry.clearDevices();
        QCOMPARE(mirror.changes, QStringList{"clear"});
        QVERIFY(mirror.rows.isEmpty());
    }

    // The connect thread's look-up: the first row of the address, a copy;
    // an unlisted address leaves the caller's entry alone.
    void findDevice()
    {
        DeviceRegistry registry;
        runStep(registry, QStringLiteral("Zed@10.0.0.1:1 Amy@10.0.0.2:40"));
        DeviceEntry entry;
        QVERIFY(registry.findDevice(QStringLiteral("10.0.0.2"), entry));
        QCOMPARE(textOf(entry), QStringLiteral("Amy@10.0.0.2:40"));
        const DeviceEntry before = entry;
        QVERIFY(!registry.findDevice(QStringLiteral("10.0.0.9"), entry));
        QCOMPARE(entry, before);
    }

    // Discovery's batches arrive as owned pointers from its thread: the
    // registry frees them (a leak shows under the sanitizer build), takes a
    // null one, and merges on its own thread, while another thread keeps
    // looking addresses up.
    void batchesFromAnotherThread()
    {
        DeviceRegistry registry;
        QSignalSpy inserted(&registry, &DeviceRegistry::deviceInserted);
        registry.takeBatch(nullptr);
        QCOMPARE(inserted.count(), 0);

        std::atomic<bool> stop{false};
        std::atomic<int> lookups{0};
        QThread *reader = QThread::create([&] {
            DeviceEntry entry;
            while (!stop) {
                registry.findDevice(QStringLiteral("10.0.0.4"), entry);
                registry.devices();
                ++lookups;
            }
        });
        reader->start();
        QThread *sender = QThread::create([&] {
            for (int i = 0; i < 50; ++i) {
                auto *batch = new DeviceBatch{entryOf(QStringLiteral("R%1@10.0.0.%2:1").arg(i % 5).arg(i % 9))};
                QMetaObject::invokeMethod(&registry, "takeBatch", Qt::QueuedConnection, Q_ARG(void *, batch));
            }
        });
        sender->start();
        QVERIFY(sender->wait(10000));
        QTRY_VERIFY_WITH_TIMEOUT(lookups > 0, 20000);
        QCoreApplication::sendPostedEvents(&registry, QEvent::MetaCall);
        stop = true;
        QVERIFY(reader->wait(10000));
        delete sender;
        delete reader;
        // The last batch for 10.0.0.4 named it R4.
        DeviceEntry entry;
        QVERIFY(registry.findDevice(QStringLiteral("10.0.0.4"), entry));
        QCOMPARE(textOf(entry), QStringLiteral("R4@10.0.0.4:1"));
        QCOMPARE(registry.count(), 9);
    }
};

QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_deviceregistry.moc"
