// JSON from the network: text with a key twice in one object (which Qt 5.15
// leaks on when the earlier value is an object or an array) or nested too
// deep is refused before Qt parses it; everything else parses as Qt parses
// it. Run in the sanitizer build, the refused rows also show that nothing
// leaks any more.
#include "core/networkjson.h"

#include <QJsonObject>
#include <QtTest>

class TestNetworkJson : public QObject {
    Q_OBJECT
private slots:
    void texts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain object") << QByteArray("{\"a\":1,\"b\":\"x\"}") << false;
        QTest::newRow("same key in two objects") << QByteArray("{\"a\":1,\"b\":{\"a\":2}}") << false;
        QTest::newRow("objects of an array") << QByteArray("[{\"a\":1},{\"a\":1}]") << false;
        QTest::newRow("key text inside a value") << QByteArray("{\"x\":\"{\\\"x\\\":1,\\\"x\\\":2}\",\"y\":\"a\\\\\"}") << false;
        QTest::newRow("value equal to a key") << QByteArray("{\"a\":\"b\",\"b\":\"a\"}") << false;
        QTest::newRow("keys that differ by case") << QByteArray("{\"a\":1,\"A\":2}") << false;
        QTest::newRow("repeated key") << QByteArray("{\"a\":1,\"a\":2}") << true;
        QTest::newRow("repeated key holding objects") << QByteArray("{\"a\":{\"x\":1},\"a\":{\"y\":2}}") << true;
        QTest::newRow("repeated key holding arrays") << QByteArray("{\"a\":[1],\"a\":[2],\"a\":[3]}") << true;
        QTest::newRow("repeated key, nested") << QByteArray("{\"o\":[{\"k\":{},\"k\":{}}]}") << true;
        QTest::newRow("repeated key, one escaped") << QByteArray("{\"ab\":1,\"a\\u0062\":{}}") << true;
        QTest::newRow("repeated key, broken after it") << QByteArray("{\"a\":{},\"a\":{},") << true;
        QTest::newRow("repeated key after a broken bracket") << QByteArray("{\"a\":1]} {\"b\":{},\"b\":{}}") << false;
        QTest::newRow("64 levels") << QByteArray(64, '[') + QByteArray(64, ']') << false;
        QTest::newRow("65 levels") << QByteArray(65, '[') + QByteArray(65, ']') << true;
        QTest::newRow("not JSON") << QByteArray("garbage") << false;
        QTest::newRow("unterminated text") << QByteArray("{\"a\":\"x") << false;
    }
    void texts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, refused);
        QCOMPARE(networkjson::hasDuplicateKeys(text), refused);
        QJsonParseError ours{};
        const QJsonDocument doc = networkjson::parse(text, &ours);
        if (refused) {
            QVERIFY(doc.isNull());
            QVERIFY(ours.error != QJsonParseError::NoError);
        } else {
            // Whatever is not refused reads exactly as Qt reads it.
            QJsonParseError qt{};
            QCOMPARE(doc, QJsonDocument::fromJson(text, &qt));
            QCOMPARE(ours.error, qt.error);
        }
    }
};

QTEST_GUILESS_MAIN(TestNetworkJson)
#include "tst_networkjson.moc"
