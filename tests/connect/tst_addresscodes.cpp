/*
 * Checks the conversions between IPv4 addresses and the two kinds of typed receiver code, and the
 * reading of single bits from a hexadecimal feature mask. Where a slot has a partner ending in
 * _data, Qt Test runs the slot once for each row of that table, and QTEST compares a result with
 * the column it names. The expected codes hold for the default constants, and a settings file can
 * replace these, so the file is removed before the first test and after each one. One test writes
 * the file itself, to see other constants take effect and unusable ones fall back.
 */
#include "connect/addresscodes.h"
#include "connect/featuremask.h"
#include "core/datafolder.h"
#include "tests/support/privatedatafolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

// The receiver codes with the project's default constants (K6 = 842150,
// C8 = 2654435769), as the receivers that show them compute them.
class TestAddressCodes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dataFolder.install());
        QCoreApplication::setApplicationName(QStringLiteral("TaveloClient"));
        QFile::remove(settingsIniPath());
    }
    // Qt Test calls this after every test function and every data row, so the constants that
    // constantsFromSettings() leaves in the file reach no later test. Removing a file that isn't
    // there does no harm.
    void cleanup() { QFile::remove(settingsIniPath()); }

    // The validators look at the kind of character, not at the length: the empty text passes both.
    // The letter check takes the whole span from 'A' to 'z', including the six characters between
    // 'Z' and 'a', and '{' is the first one beyond it. The full-width six is a digit in Unicode
    // but not in ASCII, and has to fail.
    void validators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sixDigit");
        QTest::addColumn<bool>("eightLetter");
        QTest::newRow("empty") << "" << true << true;
        QTest::newRow("digits") << "123456" << true << false;
        QTest::newRow("letter among digits") << "12a456" << false << false;
        QTest::newRow("upper case") << "ABCDEFGH" << false << true;
        QTest::newRow("lower case") << "abcdefgh" << false << true;
        QTest::newRow("underscore after letters") << "ABCDEFG_" << false << true;
        QTest::newRow("back quote and brackets") << "[\\]^_`" << false << true;
        QTest::newRow("letters and digits") << "ABCD1234" << false << false;
        QTest::newRow("beyond z") << "abcdefg{" << false << false;
        QTest::newRow("full-width digit") << QString::fromUtf8("12345\xef\xbc\x96") << false << false;
    }
    void validators()
    {
        QFETCH(QString, text);
        QTEST(isSixDigitCode(text), "sixDigit");
        QTEST(isEightLetterCode(text), "eightLetter");
    }

    // Every way a typed code becomes an address, as one table.
    void conversions_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("address");
        // 8 letters: base 26, N = (-V - C8) mod 2^32.
        QTest::newRow("AAAAAAAA is -C8") << "AAAAAAAA" << "" << "97.200.134.71";
        // The first letter is the highest digit: B there gives V = 26^7 = 8031810176, which is
        // 3736842880 mod 2^32. Negated and less C8 this is 2198655943, or 131.12.211.199.
        QTest::newRow("BAAAAAAA") << "BAAAAAAA" << "" << "131.12.211.199";
        QTest::newRow("ZZZZZZZZ") << "ZZZZZZZZ" << "" << "194.184.101.72";
        // The same address has several codes, because V may carry any multiple of 2^32 that still
        // fits in eight letters. The multiple drops out in decoding, so high 0 and high 47 give
        // one address.
        QTest::newRow("made for 192.168.1.20, high 0") << "AITNOFUX" << "" << "192.168.1.20";
        QTest::newRow("made for 192.168.1.20, high 47") << "ZMFLCTXR" << "" << "192.168.1.20";
        // No upper-casing at this level; characters that are no upper-case
        // letter stand for no digit, so no address comes out.
        QTest::newRow("lower case") << "aitnofux" << "" << "";
        QTest::newRow("underscore") << "AITNOFU_" << "" << "";
        QTest::newRow("back quote") << "`ITNOFUX" << "" << "";
        // 6 digits: K6 - PIN = c * 256 + d, after the local /16.
        QTest::newRow("PIN = K6") << "842150" << "192.168.7.20" << "192.168.0.0";
        // 842150 - 841892 = 258 = 1 * 256 + 2, hence .1.2 after the 192.168 of the local address.
        QTest::newRow("PIN = K6 - 258") << "841892" << "192.168.7.20" << "192.168.1.2";
        QTest::newRow("PIN = K6 - 2") << "842148" << "10.0.5.7" << "10.0.0.2";
        // A PIN above K6 makes the difference negative, and the parts keep the sign: -1 gives 0
        // and -1. The result is text that is no IPv4 address, so a caller can't take a non-empty
        // result for a usable one.
        QTest::newRow("PIN one above K6") << "842151" << "192.168.7.20" << "192.168.0.-1";
        QTest::newRow("PIN far above K6") << "999999" << "192.168.7.20" << "192.168.-104.-153";
        QTest::newRow("PIN, local of three parts") << "841892" << "192.168.7" << "";
        QTest::newRow("PIN, no local") << "841892" << "" << "";
        QTest::newRow("five digits") << "84189" << "192.168.7.20" << "";
        QTest::newRow("seven letters") << "AITNOFU" << "" << "";
        QTest::newRow("address text") << "192.168.1.5" << "192.168.7.20" << "";
    }
    void conversions()
    {
        QFETCH(QString, code);
        QFETCH(QString, local);
        QTEST(codeToIp(code, local), "address");
    }

    void hostPart_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("hostPart");
        QTest::newRow("K6") << "842150" << "0.0";
        QTest::newRow("K6 - 258") << "841892" << "1.2";
        QTest::newRow("above K6") << "999999" << "-104.-153";
        // 842150 = 3289 * 256 + 166, and 3289 is reduced mod 256 to 217. The sign survives that
        // step too: 999999 leaves -157849, so -616 and -153, and -616 becomes -104.
        QTest::newRow("zero") << "000000" << "217.166";
        // Text that is no number gives 0.0, the same as PIN = K6, and not the 217.166 of PIN 0.
        QTest::newRow("not a number") << "12a456" << "0.0";
        QTest::newRow("empty") << "" << "0.0";
    }
    void hostPart()
    {
        QFETCH(QString, pin);
        QTEST(sixDigitCodeToHostPart(pin), "hostPart");
    }

    // Whatever the random high part, a made code leads back to its address.
    void encodeDecodeRoundTrip()
    {
        for (int round = 0; round < 50; ++round) {
            QRandomGenerator *random = QRandomGenerator::global();
            const QString ip = QStringLiteral("%1.%2.%3.%4")
                                   .arg(random->bounded(256))
                                   .arg(random->bounded(256))
                                   .arg(random->bounded(256))
                                   .arg(random->bounded(256));
            // Eight letters hold 26^8 = 208827064576 values, about 48.6 times 2^32. So 47 is the
            // highest part for which every address still fits; with 48 some would need a ninth
            // letter.
            for (int high = 0; high < 48; ++high) {
                const QString code = encodeWithHigh(ip, high);
                QCOMPARE(code.size(), 8);
                QVERIFY2(isEightLetterCode(code), qPrintable(code));
                QCOMPARE(eightLetterCodeToIp(code), ip);
            }
            const QString code = ipToEightLetterCode(ip);
            QCOMPARE(eightLetterCodeToIp(code), ip);
            QCOMPARE(ipToCode(ip, true).size(), 8);
        }
        // Different calls give different codes (48 high parts to draw from).
        QSet<QString> codes;
        for (int i = 0; i < 20; ++i)
            codes.insert(ipToEightLetterCode(QStringLiteral("10.0.0.1")));
        QVERIFY(codes.size() > 1);

        // An address of three parts gives an empty code, and so does every request for a 6-digit
        // code.
        QCOMPARE(ipToEightLetterCode(QStringLiteral("10.0.1")), QString());
        QCOMPARE(ipToSixDigitCode(QStringLiteral("10.0.0.1")), QString());
        QCOMPARE(ipToCode(QStringLiteral("10.0.0.1"), false), QString());
    }

    void randomAddressesAndLetters()
    {
        for (int i = 0; i < 100; ++i) {
            const QStringList parts = randomIpString().split(QLatin1Char('.'));
            QCOMPARE(parts.size(), 4);
            for (const QString &part : parts)
                QVERIFY(part.toInt() >= 0 && part.toInt() <= 254);
        }
        const int digits[] = {0, 25, 7};
        QChar out[3];
        QCOMPARE(digitsToLetters(out, digits, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 3), 3);
        QCOMPARE(QString(out, 3), QStringLiteral("AZH"));
        codeSelfTest();   // ends after one pass: the client has no 6-digit encoder
    }

    // The constants are settings: a deployment with other receivers sets them.
    void constantsFromSettings()
    {
        {
            // The braces end the QSettings object, which writes its values to the file, before the
            // constants are read back.
            QSettings settings(settingsIniPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("codes/k6"), QStringLiteral("123456"));
            settings.setValue(QStringLiteral("codes/c8"), QStringLiteral("1"));
        }
        QCOMPARE(sixDigitCodeToHostPart(QStringLiteral("123456")), QStringLiteral("0.0"));
        // With C8 = 1 and V = 0, N = -1 mod 2^32, which is all ones.
        QCOMPARE(eightLetterCodeToIp(QStringLiteral("AAAAAAAA")), QStringLiteral("255.255.255.255"));
        {
            QSettings settings(settingsIniPath(), QSettings::IniFormat);
            settings.setValue(QStringLiteral("codes/k6"), QStringLiteral("junk"));
            settings.setValue(QStringLiteral("codes/c8"), QStringLiteral("-5"));
        }
        // Neither "junk" nor a negative number is taken, so both defaults return, although valid
        // values were in use a moment before in the same process.
        const AddressCodeConstants constants = addressCodeConstants();
        QCOMPARE(constants.k6, 842150);
        QCOMPARE(constants.c8, 2654435769u);
    }

    void featureMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("previewV2");
        QTest::addColumn<bool>("query");
        QTest::addColumn<bool>("movedPorts");
        // Hexadecimal 100040 is 0x100000 + 0x40, so bit 20 (control channel) and bit 6 (password).
        // The query column is true for bit 24 as well as bit 28, while the moved ports need bit
        // 28.
        QTest::newRow("bits 6 and 20") << "100040" << true << true << false << false << false;
        QTest::newRow("bits 6 and 24") << "1000040" << true << false << false << true << false;
        QTest::newRow("bit 28") << "10000000" << false << false << false << true << true;
        QTest::newRow("bit 21, lower case") << "200000" << false << false << true << false << false;
        QTest::newRow("above 7FFFFFFF") << "80000000" << false << false << false << false << false;
        QTest::newRow("all of 7FFFFFFF") << "7FFFFFFF" << true << true << true << true << true;
        QTest::newRow("not hexadecimal") << "xyz" << false << false << false << false << false;
        QTest::newRow("empty") << "" << false << false << false << false << false;
    }
    void featureMask()
    {
        QFETCH(QString, mask);
        QTEST(feature::hasBit(mask, feature::PasswordRequired), "password");
        QTEST(feature::hasBit(mask, feature::ControlChannel), "channel");
        QTEST(feature::hasBit(mask, feature::PreviewV2), "previewV2");
        QTEST(feature::needsServerQuery(mask), "query");
        QTEST(feature::hasBit(mask, feature::MovedPorts), "movedPorts");
    }

private:
    testenv::PrivateDataFolder m_dataFolder;
};

QTEST_GUILESS_MAIN(TestAddressCodes)
#include "tst_addresscodes.moc"
