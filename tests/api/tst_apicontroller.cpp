// The API controller's answers reach the program that asked, when several
// programs ask at once: the commands whose answer comes later (after the
// control state machine's turn, or from a connect exchange) are called here
// in the order the connections would post them, against a fake command
// port on loopback.

#include "api/apicontroller.h"
#include "api/connectdevicehelper.h"
#include "tests/support/eventwait.h"
#include "tests/support/fakecommandport.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/testenv.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtTest>

namespace {

constexpr quint64 kProgramA = 101;
constexpr quint64 kProgramB = 202;

struct Reply {
    QJsonObject object;
    quint64 target = 0;
};

// Every reply line the controller sends, with the connection it is for.
class Replies : public QObject {
public:
    explicit Replies(ApiController *controller)
    {
        connect(controller, &ApiController::sendMsg, this, [this](const QByteArray &line, quint64 target) {
            list.append({QJsonDocument::fromJson(line).object(), target});
        });
    }
    QList<Reply> of(const char *kind) const
    {
        QList<Reply> found;
        for (const Reply &r : list) {
            if (r.object.contains(QLatin1String(kind)))
                found.append(r);
        }
        return found;
    }
    bool wait(const char *kind, int count = 1)
    {
        return testenv::processEventsUntil([&] { return of(kind).size() >= count; }, 20000);
    }
    QList<Reply> list;
};

} // namespace

class TestApiController : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder m_data;
    ApiController *m_controller = nullptr;

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_data.install());
        m_controller = ApiController::instance();
        ConnectDeviceHelper::Timing fast;
        fast.infoReplyMs = 500;
        m_controller->connectHelper()->setTiming(fast);
    }

    void cleanupTestCase() { m_controller->stopAll(); }

    // One program stops the control channel while another starts it with
    // an address that is no address: each gets its own answer, although
    // both states are handled after both commands.
    void controlAnswersGoToTheAsker()
    {
        Replies replies(m_controller);
        m_controller->dealStopControlServer({}, kProgramA);
        m_controller->dealStartControlServer({{"IP", "nowhere"}}, kProgramB);
        QVERIFY(replies.wait("replyStartControlServer"));
        QVERIFY(replies.wait("replyStopControlServer"));
        QCOMPARE(replies.of("replyStopControlServer").size(), 1);
        QCOMPARE(replies.of("replyStopControlServer").first().target, kProgramA);
        QCOMPARE(replies.of("replyStartControlServer").size(), 1);
        QCOMPARE(replies.of("replyStartControlServer").first().target, kProgramB);
        QCOMPARE(replies.of("replyStartControlServer").first().object.value("result"), QJsonValue(4));
    }

    // A second program asks to connect just as the first one's exchange
    // ends, before its result is handled: the result goes to the first
    // program, and the second request, made while that exchange was still
    // being answered, is dropped (no answer at all).
    void connectResultGoesToTheAsker()
    {
        FakeCommandPort port(QStringLiteral("127.0.0.6"));
        QVERIFY(port.isListening());
        port.setReply("getServerInfo", R"({"name":"Box Six","feature":"100000"})");
        Replies replies(m_controller);
        ConnectDeviceHelper *helper = m_controller->connectHelper();

        m_controller->dealConnectDevice({{"IP", "127.0.0.6"}}, kProgramA);
        // The exchange runs on a thread of its own; its result is queued to
        // this thread, which does not turn its event loop meanwhile.
        const QDeadlineTimer deadline(15000);
        while (helper->isBusy() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(!helper->isBusy());
        m_controller->dealConnectDevice({{"IP", "127.0.0.6"}}, kProgramB);

        QVERIFY(replies.wait("replyConnectDevice"));
        // What a second exchange would have answered has had its time.
        QVERIFY(!testenv::processEventsUntil([&] { return replies.of("replyConnectDevice").size() > 1; }, 1500));
        const Reply answer = replies.of("replyConnectDevice").first();
        QCOMPARE(answer.target, kProgramA);
        QCOMPARE(answer.object.value("result"), QJsonValue(1));
        QCOMPARE(answer.object.value("name"), QJsonValue("Box Six"));
    }
};

QTEST_GUILESS_MAIN(TestApiController)
#include "tst_apicontroller.moc"
