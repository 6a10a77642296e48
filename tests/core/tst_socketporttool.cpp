/*
 * Feeds JSON replies to the shared port table through pausePortJson() and compares the six ports
 * it then hands out with an expected list. In a reply, a port's default number is the key and the
 * new port its value. The table is one instance for the whole process, so init() resets it before
 * each test and data row.
 */
#include "core/socketporttool.h"

#include <QtTest>

using Ports = QVector<int>;

namespace {
// The order here is that of defaults and of the expected lists: "51040":6001 in a reply shows up
// as the second entry.
Ports current()
{
    auto *t = socketPortTool::instance();
    return {t->getMirrorDataPort(), t->getRtspPort(), t->getHeartbeatPort(),
            t->getRemoteControlPort(), t->getMirrorStatePort(), t->getMessengerPort()};
}
const Ports defaults{51030, 51040, 51060, 52020, 52030, 57395};
} // namespace

class TestSocketPortTool : public QObject {
    Q_OBJECT
private slots:
    void init() { socketPortTool::instance()->resetPorts(); }

    void sameTableEverywhere()
    {
        socketPortTool *a = socketPortTool::instance();
        socketPortTool *b = nullptr;
        // The join comes before b is read, so the comparison cannot run ahead of the other thread.
        std::thread other([&] { b = socketPortTool::instance(); });
        other.join();
        QCOMPARE(a, b);
        QCOMPARE(current(), defaults);
    }

    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<Ports>("expected");
        QTest::newRow("changed ports, number and numeric text")
            << R"({"hasChanged":true,"ports":{"51040":6001,"57395":"6002"}})"
            << Ports{51030, 6001, 51060, 52020, 52030, 6002};
        QTest::newRow("all six") << R"({"hasChanged":true,"ports":{"51030":1,"51040":2,"51060":3,"52020":4,"52030":5,"57395":6}})"
                                 << Ports{1, 2, 3, 4, 5, 6};
        QTest::newRow("hasChanged false") << R"({"hasChanged":false,"ports":{"51040":6001}})" << defaults;
        // Only the JSON value true lets the ports in; the text "true" leaves the table alone.
        QTest::newRow("hasChanged as text") << R"({"hasChanged":"true","ports":{"51040":6001}})" << defaults;
        QTest::newRow("no ports member") << R"({"hasChanged":true})" << defaults;
        QTest::newRow("only the unread port") << R"({"hasChanged":true,"ports":{"54696":7}})" << defaults;
        // An unusable value sets its own port to 0 and not back to the default; the other five
        // stay.
        QTest::newRow("text that is not a number")
            << R"({"hasChanged":true,"ports":{"51060":"abc"}})" << Ports{51030, 51040, 0, 52020, 52030, 57395};
        QTest::newRow("boolean value") << R"({"hasChanged":true,"ports":{"52020":true}})"
                                       << Ports{51030, 51040, 51060, 0, 52030, 57395};
        // A number that is no TCP port never wraps round into one (70000
        // would otherwise be used as 4464).
        QTest::newRow("ports out of range")
            << R"({"hasChanged":true,"ports":{"51030":70000,"51040":"70000","51060":0,"52020":-1,"52030":1e20,"57395":65535}})"
            << Ports{0, 0, 0, 0, 0, 65535};
        // A repeated key voids the whole reply, so port 51040 keeps its default where an unusable
        // value would have made it 0.
        QTest::newRow("duplicate key") << R"({"hasChanged":true,"ports":{"51040":{},"51040":{}}})" << defaults;
        QTest::newRow("not json") << "garbage" << defaults;
        QTest::newRow("array") << R"([{"hasChanged":true}])" << defaults;
        QTest::newRow("empty") << "" << defaults;
    }
    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(Ports, expected);
        socketPortTool::instance()->pausePortJson(reply);
        QCOMPARE(current(), expected);
    }

    void resetAfterChanges()
    {
        auto *t = socketPortTool::instance();
        t->pausePortJson(R"({"hasChanged":true,"ports":{"51030":1,"52030":5}})");
        t->setMessengerPort(9);
        // Without this check the test would also pass if neither change had taken effect.
        QVERIFY(current() != defaults);
        t->resetPorts();
        QCOMPARE(current(), defaults);
    }
};

QTEST_GUILESS_MAIN(TestSocketPortTool)
#include "tst_socketporttool.moc"
