// The connect history: insertion rules, the stored text in Vexora.ini, old
// stored values, and names that carry the separators.

#include "connect/ipconnectdatahelper.h"
#include "core/datafolder.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Each call opens fresh settings, so the tests see what the helper stored and not the list it
// holds in memory. A missing key reads as a null string, which compares equal to an empty one.
QString stored()
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    return settings.value("other/ipConnectData").toString();
}

void store(const QString &text)
{
    QSettings settings(vexoraIniPath(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue("other/ipConnectData", text);
}

QStringList ips(const QList<IPConnectData> &list)
{
    QStringList out;
    for (const IPConnectData &d : list)
        out << d.ip;
    return out;
}

} // namespace

class TestIPConnectData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode redirects the locations QStandardPaths hands out, so it has to be on before a
        // path is computed: init() deletes the ini file before each test function and each data
        // row.
        QStandardPaths::setTestModeEnabled(true);
        QDir().mkpath(dataFolder());
    }
    void init() { QFile::remove(vexoraIniPath()); }

    // The same address twice keeps one entry, the newer, at the end; a
    // sixth address drops the oldest; the newest is last.
    void insertion()
    {
        IPConnectDataHelper h;
        QVERIFY(h.getIPConnectDataList().isEmpty());
        for (int i = 1; i <= 5; ++i)
            h.insertIPConnectData({QString("R%1").arg(i), QString("10.0.0.%1").arg(i), 1000 + i});
        h.insertIPConnectData({"Renamed", "10.0.0.2", 2000});
        QCOMPARE(ips(h.getIPConnectDataList()), (QStringList{"10.0.0.1", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.2"}));
        QCOMPARE(h.getIPConnectDataList().last().name, QString("Renamed"));
        QCOMPARE(h.getIPConnectDataList().last().msecs, qint64(2000));
        h.insertIPConnectData({"R6", "10.0.0.6", 3000});
        QCOMPARE(ips(h.getIPConnectDataList()), (QStringList{"10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.2", "10.0.0.6"}));
        // The insertions alone must have stored this, as the test makes no write call. The text
        // puts the address before the name, the reverse of the braces above.
        QCOMPARE(stored(), QString("10.0.0.3&R3&1003^10.0.0.4&R4&1004^10.0.0.5&R5&1005^10.0.0.2&Renamed&2000^"
                                   "10.0.0.6&R6&3000"));
        // A fresh helper reads the same history back.
        IPConnectDataHelper again;
        QCOMPARE(ips(again.getIPConnectDataList()), ips(h.getIPConnectDataList()));
    }

    void addStampsTheTime()
    {
        IPConnectDataHelper h;
        // Clock readings on both sides bracket the stamp, so no tolerance is needed.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        h.addIPConnectData("192.168.1.7", "Hall");
        const IPConnectData d = h.getIPConnectDataList().value(0);
        QCOMPARE(d.ip, QString("192.168.1.7"));
        QCOMPARE(d.name, QString("Hall"));
        QVERIFY(d.msecs >= before && d.msecs <= QDateTime::currentMSecsSinceEpoch());
    }

    // Stored texts, including those written before names were escaped.
    void readStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries"); // "ip|name|msecs"
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("seven entries load whole")
            << "1&a&1^2&b&2^3&c&3^4&d&4^5&e&5^6&f&6^7&g&7"
            << QStringList{"1|a|1", "2|b|2", "3|c|3", "4|d|4", "5|e|5", "6|f|6", "7|g|7"};
        // The empty part between the two & has to survive the splitting: dropped, it would leave
        // two parts, and the next row shows such an entry being discarded.
        QTest::newRow("empty name part") << "10.0.0.1&One&5^10.0.0.2&&6"
                                         << QStringList{"10.0.0.1|One|5", "10.0.0.2||6"};
        // A time that is not a number becomes 0 and the entry stays; two parts lose the entry; a
        // fourth part is ignored.
        QTest::newRow("bad time, short and extra parts")
            << "10.0.0.1&One&soon^10.0.0.2&Two^10.0.0.3&Three&7&extra"
            << QStringList{"10.0.0.1|One|0", "10.0.0.3|Three|7"};
        QTest::newRow("old text with a bare percent sign") << "10.0.0.1&100% Room&5" << QStringList{"10.0.0.1|100% Room|5"};
    }
    void readStored()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        store(text);
        IPConnectDataHelper h;
        QStringList got;
        for (const IPConnectData &d : h.getIPConnectDataList())
            got << QString("%1|%2|%3").arg(d.ip, d.name).arg(d.msecs);
        QCOMPARE(got, entries);
    }

    // Seven stored entries: the next insertion drops only the oldest.
    void sevenStoredStaySeven()
    {
        store("1&a&1^2&b&2^3&c&3^4&d&4^5&e&5^6&f&6^7&g&7");
        IPConnectDataHelper h;
        // One entry goes out for the one that comes in, 7 - 1 + 1 = 7; trimming to five would
        // leave 4 to 8.
        h.insertIPConnectData({"h", "8", 8});
        QCOMPARE(ips(h.getIPConnectDataList()), (QStringList{"2", "3", "4", "5", "6", "7", "8"}));
    }

    // Names come from the network: separators inside them neither break
    // the entry nor add entries, and they come back exactly.
    void hostileNamesRoundTrip()
    {
        // Unescaped, the second name would add an entry for 10.0.0.9. "50%26 off" already looks
        // escaped, so the percent sign needs escaping too, or the name would come back as "50&
        // off". The c is written \x63 because a plain c would be read as a further digit of \xbc.
        const QStringList names{"A&B", "x^10.0.0.9&Fake&0", "50%26 off", "%^&", QString::fromUtf8("K\xc3\xbc\x63he ^_^")};
        {
            IPConnectDataHelper h;
            for (int i = 0; i < names.size(); ++i)
                h.insertIPConnectData({names.at(i), QString("10.1.0.%1").arg(i), i});
        }
        QCOMPARE(stored().count('^'), names.size() - 1);
        IPConnectDataHelper h;
        const QList<IPConnectData> list = h.getIPConnectDataList();
        QCOMPARE(list.size(), names.size());
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(list.at(i).name, names.at(i));
            QCOMPARE(list.at(i).ip, QString("10.1.0.%1").arg(i));
            QCOMPARE(list.at(i).msecs, qint64(i));
        }
    }

    void emptyHistoryIsStoredEmpty()
    {
        IPConnectDataHelper h;
        QCOMPARE(h.list2String(), QString());
        h.writeIPConnectData(h.list2String());
        // An unwritten key would also read as empty, so the file's existence is what proves that
        // the write happened.
        QVERIFY(QFile::exists(vexoraIniPath()));
        QCOMPARE(stored(), QString());
    }
};

QTEST_GUILESS_MAIN(TestIPConnectData)
#include "tst_ipconnectdata.moc"
