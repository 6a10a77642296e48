// The command-line words: what each argument, or a run of them, leaves in
// the window's launch record.
#include "mainwindow/launchargs.h"

#include <QtTest>


// Feeds each row's words one at a time to a fresh LaunchArgs and compares the record they build up
// with the row's expected values. Order within a row matters, since later words meet what earlier
// ones left, but rows cannot affect each other. The same slot then checks what take returned along
// the way and that clear empties a filled record.
class TestLaunchArgs : public QObject {
    Q_OBJECT
private slots:
    void arguments_data()
    {
        // Each row streams its values in this column order; QtTest turns the plain string literals
        // into QString, so they fit the QString columns.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ipGiven");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("fromShortcut");
        QTest::addColumn<QString>("pin");

        QTest::newRow("address and share") << QStringList{"192.168.1.20", "ShareScreen"} << true << "192.168.1.20"
                                           << 1 << false << "";
        QTest::newRow("the shortcut's words") << QStringList{"10.0.0.7", "DEDerivo", "Pin:Ab 1%", "Shortcut"} << true
                                              << "10.0.0.7" << 2 << true << "Ab 1%";
        QTest::newRow("DEDERIVO") << QStringList{"DEDERIVO"} << false << "" << 2 << false << "";
        QTest::newRow("deDerivo") << QStringList{"deDerivo"} << false << "" << 2 << false << "";
        QTest::newRow("extended screen") << QStringList{"shareextendscreen"} << false << "" << 3 << false << "";
        QTest::newRow("unknown words are ignored") << QStringList{"tv-mirror", "--help", ""} << false << "" << 0
                                                   << false << "";
        // An address is the whole argument, or what follows "host=";
        // one inside other text names nothing, so nothing is connected to.
        QTest::newRow("host=") << QStringList{"host=10.0.0.5"} << true << "10.0.0.5" << 0 << false << "";
        for (const char *text : {"x10.0.0.1y", "999.1.1.1", "192.168.1.256", "10.0.0.1234", "10.0.0.1 ",
                                 "host=10.0.0.1234", "HOST=10.0.0.5", "10.0.0"})
            QTest::newRow(text) << QStringList{text} << false << "" << 0 << false << "";
        QTest::newRow("a refused address keeps the earlier one")
            << QStringList{"10.0.0.1", "10.0.0.256"} << true << "10.0.0.1" << 0 << false << "";
        QTest::newRow("later address wins") << QStringList{"10.0.0.1", "sharescreen", "10.0.0.2"} << true
                                            << "10.0.0.2" << 1 << false << "";
        QTest::newRow("later mode wins") << QStringList{"sharescreen", "dederivo"} << false << "" << 2 << false << "";
        QTest::newRow("PIN: keeps the code's case") << QStringList{"PIN:AbC"} << false << "" << 0 << false << "AbC";
        QTest::newRow("only the first colon goes") << QStringList{"pin:a:b"} << false << "" << 0 << false << "a:b";
        QTest::newRow("empty pin keeps the earlier") << QStringList{"pin:123456", "pin:", "PIN:"} << false << "" << 0
                                                     << false << "123456";
        // A code that looks like an address is a code.
        QTest::newRow("pin holding an address") << QStringList{"pin:10.0.0.3"} << false << "" << 0 << false
                                                << "10.0.0.3";
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        LaunchArgs args;
        bool anyAddress = false;
        // take stands left of || so that it runs for every word; the other way round, the words
        // after the first address would be skipped.
        for (const QString &argument : arguments)
            anyAddress = args.take(argument) || anyAddress;
        QTEST(args.ipGiven, "ipGiven");
        QCOMPARE(anyAddress, args.ipGiven);
        QTEST(args.ip, "ip");
        QTEST(args.mode, "mode");
        QTEST(args.fromShortcut, "fromShortcut");
        QTEST(args.pin, "pin");

        // The shortcut row gives this its force: it has set all five fields by now.
        args.clear();
        QVERIFY(!args.ipGiven && !args.fromShortcut && args.mode == 0 && args.ip.isEmpty() && args.pin.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLaunchArgs)
#include "tst_launchargs.moc"
