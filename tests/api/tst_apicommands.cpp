// How a line of the local control API is read (which commands run, in which
// order) and what of it reaches the log.

#include "api/apicommands.h"

#include <QJsonDocument>
#include <QtTest>

// Feeds raw JSON lines to the parser and the log formatter, with no server or socket involved. The
// first table checks which command names come out and in what order; badLines checks the status
// given to input that yields no commands. The log table skips parseApiCommandLine and hands
// apiLineForLog an object parsed by Qt.
class TestApiCommands : public QObject {
    Q_OBJECT

private slots:
    void commandsOfALine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("commands");
        // The line names getShareScreenState first, yet stopShareScreen is expected first: the
        // order comes from the command table, and a JSON object keeps no order of its own.
        QTest::newRow("list order, not line order")
            << QByteArray(R"({"getShareScreenState":"N","stopShareScreen":"N"})")
            << QStringList{"stopShareScreen", "getShareScreenState"};
        QTest::newRow("null does not count") << QByteArray(R"({"startShareScreen":null,"IP":"1.2.3.4"})")
                                             << QStringList{};
        // Only null switches a command off; false and 0 still run it, so a caller's value is not
        // read as a yes or no.
        QTest::newRow("any other value counts") << QByteArray(R"({"getClientName":false,"stopDEDerivo":0})")
                                                << QStringList{"stopDEDerivo", "getClientName"};
        QTest::newRow("names are case-sensitive") << QByteArray(R"({"GetClientName":1})") << QStringList{};
        QTest::newRow("parameters only") << QByteArray(R"({"IP":"1.2.3.4","volume":3})") << QStringList{};
    }
    void commandsOfALine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, commands);
        const ApiCommandLine parsed = parseApiCommandLine(line);
        QCOMPARE(parsed.status, ApiCommandLine::Ok);
        QStringList names;
        // Parsed commands are indexes into apiCommandNames(), turned back into names so that a
        // failure prints readable text.
        for (int command : parsed.commands)
            names << apiCommandNames().at(command);
        QCOMPARE(names, commands);
    }

    void badLines()
    {
        QCOMPARE(parseApiCommandLine("not json").status, ApiCommandLine::ParseError);
        QCOMPARE(parseApiCommandLine(R"({"getClientName":1)").status, ApiCommandLine::ParseError);
        // Valid JSON of the wrong shape gets its own status, apart from text that does not parse.
        QCOMPARE(parseApiCommandLine("[1,2]").status, ApiCommandLine::NotObject);
        // A repeated key is refused (Qt's parser would leak the first value).
        QCOMPARE(parseApiCommandLine(R"({"getClientName":{"a":1},"getClientName":{"b":2}})").status,
                 ApiCommandLine::ParseError);
        // A carriage return left over from a CRLF line end counts as JSON whitespace and must not
        // spoil the line.
        QCOMPARE(parseApiCommandLine("{\"getClientName\":1}\r").status, ApiCommandLine::Ok);
    }

    // Passwords, PINs and codes never reach the "Message:" line; addresses do.
    void logLine_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("logged");
        // Expected lines are compact with sorted keys, as QJsonObject stores them; capitals sort
        // first, so IP moves ahead of checkPassword.
        QTest::newRow("password") << QByteArray(R"({"checkPassword":1,"IP":"10.0.0.5","password":"TAV123"})")
                                  << QByteArray(R"({"IP":"10.0.0.5","checkPassword":1,"password":"***"})");
        QTest::newRow("pincode") << QByteArray(R"({"connectDevice":1,"pincode":"842148"})")
                                 << QByteArray(R"({"connectDevice":1,"pincode":"***"})");
        QTest::newRow("code in IP") << QByteArray(R"({"connectDevice":1,"IP":"amigapcv"})")
                                    << QByteArray(R"({"IP":"***","connectDevice":1})");
        // The whole value is replaced whatever its type, so nothing nested inside an object slips
        // through.
        QTest::newRow("non-text password") << QByteArray(R"({"checkPassword":1,"password":{"a":"TAV123"}})")
                                           << QByteArray(R"({"checkPassword":1,"password":"***"})");
        QTest::newRow("nothing secret") << QByteArray(R"({"setShareScreenVolume":1,"volume":30})")
                                        << QByteArray(R"({"setShareScreenVolume":1,"volume":30})");
    }
    void logLine()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, logged);
        QCOMPARE(apiLineForLog(QJsonDocument::fromJson(line).object()), logged);
    }
};

QTEST_GUILESS_MAIN(TestApiCommands)
#include "tst_apicommands.moc"
