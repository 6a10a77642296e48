/*
 * Runs PIN lookups against a local Python stub and compares the sequence of status signals and the
 * resolved address with what each PIN should give. Setup starts the stub, reads its port and
 * stores the lookup URL in the settings file, so this has to happen before a test calls
 * checkPinCode. One listening socket plays the reachable receiver for the whole run. The last test
 * needs neither, as it checks the number and address text conversions directly.
 */
#include "connect/pincode.h"
#include "core/datafolder.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/testenv.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QtTest>

class TestPinCode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_dataFolder.install());
        QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
        m_stub.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_stub.start(QStringLiteral("python3"), {testenv::sourceDir() + QStringLiteral("/tests/connect/pinlookup_stub.py")});
        QVERIFY(m_stub.waitForStarted());
        QVERIFY(m_stub.waitForReadyRead(20000));
        // The stub's first output line is its port; text that is not a number becomes 0 and fails
        // the next check.
        const int port = m_stub.readLine().trimmed().toInt();
        QVERIFY(port > 0);
        // This local object writes its value to disk at the latest when it is destroyed at the end
        // of setup, before the first test runs.
        QSettings settings(settingsIniPath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("pincode/lookup_url"), QStringLiteral("http://127.0.0.1:%1/lookup").arg(port));
        // The receiver that a successful lookup points at.
        QVERIFY(m_receiver.listen(QHostAddress(QStringLiteral("127.0.0.5")), 8121));
    }
    void cleanupTestCase()
    {
        m_stub.kill();
        m_stub.waitForFinished();
        QFile::remove(settingsIniPath());
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("receiver answers") << "111111" << QList<int>{0, 1} << "127.0.0.5";
        // With -2 the address is still kept, unlike the -3 and -1 rows, where it stays empty.
        QTest::newRow("receiver closed, quotes removed") << "222222" << QList<int>{0, -2} << "127.0.0.6";
        QTest::newRow("empty address") << "333333" << QList<int>{0, -3} << "";
        QTest::newRow("status not OK") << "444444" << QList<int>{0, -3} << "";
        QTest::newRow("not JSON") << "555555" << QList<int>{0, -3} << "";
        QTest::newRow("unknown PIN") << "999999" << QList<int>{0, -1} << "";
    }
    void lookups()
    {
        QFETCH(QString, pin);
        QFETCH(QList<int>, statuses);
        PinCode lookup;
        PinCode::Timing timing;
        timing.portCheckMs = 1000;
        lookup.setTiming(timing);
        QSignalSpy spy(&lookup, &PinCode::pincode_status);
        lookup.checkPinCode(pin);
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), statuses.size(), 20000);
        // The wait above ends as soon as the expected count is reached; this pause lets a surplus
        // signal arrive and fail the comparison.
        QTest::qWait(50);
        QList<int> got;
        for (const QList<QVariant> &args : qAsConst(spy))
            got.append(args.first().toInt());
        QCOMPARE(got, statuses);
        QTEST(lookup.resolvedIp(), "resolved");
    }

    // An answer slower than the timeout is given up.
    void timeout()
    {
        PinCode lookup;
        PinCode::Timing timing;
        timing.lookupTimeoutMs = 500;
        lookup.setTiming(timing);
        QSignalSpy spy(&lookup, &PinCode::pincode_status);
        lookup.checkPinCode(QStringLiteral("666666"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 2, 20000);
        QCOMPARE(spy.at(1).first().toInt(), -1);
        QTest::qWait(200);
        QCOMPARE(spy.size(), 2);
    }

    // A second lookup aborts the first, which reports -1 before the new answer.
    void secondLookupAbortsFirst()
    {
        PinCode lookup;
        QSignalSpy spy(&lookup, &PinCode::pincode_status);
        lookup.checkPinCode(QStringLiteral("666666"));
        // Lets the first request get under way; the stub's answer to 666666 is slow enough that it
        // is still pending here.
        QTest::qWait(100);
        lookup.checkPinCode(QStringLiteral("111111"));
        QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 4, 20000);
        QList<int> got;
        for (const QList<QVariant> &args : qAsConst(spy))
            got.append(args.first().toInt());
        // 0 for each start, -1 for the aborted first lookup, then 1 for the second.
        QCOMPARE(got, (QList<int>{0, 0, -1, 1}));
    }

    // The object may go while its port check still runs.
    void destroyedDuringPortCheck()
    {
        auto *lookup = new PinCode;
        QSignalSpy spy(lookup, &PinCode::pincode_status);
        lookup->checkPinCode(QStringLiteral("222222"));
        // The address is set before the port check reports, so a non-empty value marks the moment
        // to delete.
        QTRY_VERIFY_WITH_TIMEOUT(!lookup->resolvedIp().isEmpty(), 20000);
        delete lookup;
        // Keeps the event loop running so that anything left over from the check would show up
        // after the delete.
        QTest::qWait(300);
    }

    void conversions()
    {
        // Hex text is padded to seven digits, but a longer number such as C0A80102 keeps all
        // eight.
        QCOMPARE(numberToHexText(255), QStringLiteral("00000FF"));
        // 1024 is 32 * 32, so its base 32 digits are 100, padded to seven.
        QCOMPARE(numberToBase32Text(1024), QStringLiteral("0000100"));
        QCOMPARE(numberToHexText(0xC0A80102u), QStringLiteral("C0A80102"));
        QCOMPARE(ipTextToNumber(QStringLiteral("192.168.1.2")), qint64(0xC0A80102));
        // A part that is not a number counts as 0, and 300 (0x12C) keeps only its low byte, 0x2C.
        QCOMPARE(ipTextToNumber(QStringLiteral("10.x.300.3")), qint64(0x0A002C03));
        QCOMPARE(hexNumberToIpText(ipTextToNumber(QStringLiteral("10.1.2.3"))), QStringLiteral("10.1.2.3"));
        QCOMPARE(hexNumberToIpText(0xC0A80102), QStringLiteral("192.168.1.2"));
        QCOMPARE(base32TextToNumber(QStringLiteral("0000100")), qint64(1024));
        QCOMPARE(base32TextToNumber(QStringLiteral("V")), qint64(31));
        QCOMPARE(base32TextToNumber(numberToBase32Text(123456789)), qint64(123456789));
    }

private:
    QProcess m_stub;
    QTcpServer m_receiver;
    testenv::PrivateDataFolder m_dataFolder;
};

QTEST_GUILESS_MAIN(TestPinCode)
#include "tst_pincode.moc"
