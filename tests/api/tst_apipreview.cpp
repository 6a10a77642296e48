// The preview commands of the local control API: the window title set
// beforehand, the receiver asked to mirror, a second start restarting the
// preview in the same window, and the stop.

#include "airplay/mirrorreceiver.h"
#include "api/localapi.h"
#include "preview/desktop_preview_v2.h"
#include "tests/api/apiclient.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using apitest::ApiClient;

namespace {

// Compared byte for byte with what the simulator recorded, so the line ends and the 0 line count
// too.
const QByteArray Start("DEDerivoStart\r\n0\r\n");
const QByteArray Stop("DEDerivoStop\r\n0\r\n");

QList<desktop_preview_v2 *> previewWindows()
{
    QList<desktop_preview_v2 *> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *preview = qobject_cast<desktop_preview_v2 *>(widget))
            windows << preview;
    }
    return windows;
}

} // namespace

// Commands go from ApiClient over a socket to LocalApi, which opens the preview window in this
// process; the window's requests then reach the simulated receiver. The test checks both ends: the
// bytes the simulator logged and the state of the window.
class TestApiPreview : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder data;
    testenv::ReceiverSim sim;
    std::unique_ptr<LocalApi> api;

    // What the receiver's command port got of the preview's requests.
    QByteArray received(int mark)
    {
        // Each event holds its bytes as hex; joined in event order they give the full request
        // stream since the mark.
        QByteArray bytes;
        for (const QJsonObject &e : sim.events({{"service", "command"}, {"event", "preview"}}, mark))
            bytes += QByteArray::fromHex(e.value("raw").toString().toLatin1());
        return bytes;
    }

    bool waitReceived(int mark, const QByteArray &all)
    {
        // Equality, not a prefix: a surplus request makes this wait, or the next one from the same
        // mark, time out. Events must be processed here because the API and the window live in
        // this thread.
        return testenv::processEventsUntil([&] { sim.sync(); return received(mark) == all; }, 20000);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(data.install());
        MirrorReceiver::setSharedPorts(0, 0);
        QVERIFY2(sim.start({}, {"--set", "mirror_sender.enabled=false"}), qPrintable(sim.errorString()));
        api = std::make_unique<LocalApi>();
        // Port 0 leaves the choice to the system, so the client asks api->port() for the real one.
        QVERIFY(api->start(0));
    }

    void cleanupTestCase()
    {
        // The API goes first, while the receiver it talks to is still running.
        api.reset();
        sim.stop();
    }

    void startRestartStop()
    {
        ApiClient client;
        QVERIFY(client.open(api->port()));
        // Taken before the first command and kept throughout, so each later expectation repeats
        // the whole history.
        const int mark = sim.mark();
        client.send({{"setDEDerivoTitle", 1}, {"title", "Room 7"}});
        client.send({{"startDEDerivo", 1}, {"IP", "127.0.0.2"}});
        QVERIFY(waitReceived(mark, Start));
        QCOMPARE(previewWindows().size(), 1);
        desktop_preview_v2 *window = previewWindows().first();
        QCOMPARE(window->windowTitle(), QStringLiteral("Room 7"));
        QVERIFY(window->isPreviewing());

        client.send({{"startDEDerivo", 1}, {"IP", "127.0.0.2"}});
        // The second start must end the running preview before opening the next, hence Stop
        // between the two Starts.
        QVERIFY(waitReceived(mark, Start + Stop + Start));
        // Comparing pointers proves the window was reused, not closed and replaced by a similar
        // one.
        QCOMPARE(previewWindows(), QList<desktop_preview_v2 *>{window});

        client.send({{"stopDEDerivo", 1}});
        QVERIFY(waitReceived(mark, Start + Stop + Start + Stop));
        QVERIFY(!window->isPreviewing());
        QVERIFY(sim.violations(mark).isEmpty());
    }
};

// Widgets need a QApplication, which the guiless main would not create.
QTEST_MAIN(TestApiPreview)
#include "tst_apipreview.moc"
