// The window's checks under the test X server: the network check (scripted,
// and on a real link taken down and up again), a receiver program on this
// computer, the client name at the first start, the update check's hooks,
// the playback device and the virtual audio cable, the start-up connect to
// the one receiver found, the desktop shortcut button and the extended
// screen's driver check.
#include "connect/connectserverhelper.h"
#include "connect/deviceregistry.h"
#include "core/datafolder.h"
#include "engine/audioutils.h"
#include "core/desktopshortcut.h"
#include "dialogs/dialogcheckport.h"
#include "engine/castingsettings.h"
#include "mainwindow/updatechecker.h"
#include "mainwindow/vexoraclientmain.h"
#include "platform/instance.h"
#include "tests/mainwindow/mainwindowprobe.h"
#include "tests/support/dialogsteps.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/privatemounts.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"
#include "widgetkit/fontsubstitutes.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTranslator>
#include <QtTest>

#include <atomic>

#include <deque>
#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

using State = VexoraClientMain::NetworkState;
Q_DECLARE_METATYPE(QList<State>)

namespace {

const QString kEthernetText = QStringLiteral("Network: <Ethernet>");
const QString kErrorText = QStringLiteral("Network error! Please check the network connection");

// An update check that records what it was asked.
class RecordingChecker : public UpdateChecker {
public:
    using UpdateChecker::UpdateChecker;
    void checkUpdate(const QString &appKey, const QString &appName, const QString &updateAddress,
                     const QString &versionNumber, const QString &versionName) override
    {
        calls << QStringList{appKey, appName, updateAddress, versionNumber, versionName};
    }
    QString updateAppKey() const override { return QStringLiteral("K3yOfTheService"); }
    QString updateAddress() const override { return QStringLiteral("https://updates.example/app_update.php"); }
    QList<QStringList> calls;
};

// Gives the calling thread a host name of its own for as long as it lives.
class PrivateHostName {
public:
    explicit PrivateHostName(const QByteArray &name)
    {
        m_saved = ::open("/proc/thread-self/ns/uts", O_RDONLY | O_CLOEXEC);
        m_ok = m_saved >= 0 && ::unshare(CLONE_NEWUTS) == 0 && ::sethostname(name.constData(), size_t(name.size())) == 0;
    }
    ~PrivateHostName()
    {
        if (m_saved >= 0) {
            (void)::setns(m_saved, CLONE_NEWUTS);
            ::close(m_saved);
        }
    }
    bool ok() const { return m_ok; }

private:
    int m_saved = -1;
    bool m_ok = false;
};

QString messageText(MainWindowProbe &probe)
{
    return probe.messageDialog()->findChild<QLabel *>(QStringLiteral("label_msg_msg"))->text();
}

} // namespace

class TestWindowChecks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        // The marker of a receiver program on this computer lives in the
        // runtime folder; tests running beside this one must not see the
        // marker held here.
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
        // As the program starts: the framework does not poll network state.
        qputenv("QT_BEARER_POLL_TIMEOUT", "-1");
        QVERIFY(m_data.install());
        installFontSubstitutes();
        QVERIFY(m_english.load(QStringLiteral(":/lang/en.qm")));
        QCoreApplication::installTranslator(&m_english);
        QString whyNot;
        if (!m_pulse.start(&whyNot))
            QSKIP(qPrintable(whyNot));
        AudioUtils::instance()->setTiming({50, 60});
        assumeWiredNetwork();
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue("client_name", "Tester");
    }
    void cleanup()
    {
        VexoraClientMain::setUpdateCheckerFactory({});
        assumeWiredNetwork();
        DeviceRegistry::instance()->clearDevices();
        QVERIFY(testenv::processEventsUntil([] { return !AudioUtils::instance()->isBusy(); }, 20000));
    }

    // What each check reads, and the status it reports: the loss at the
    // third check in a row without an address, the return at the first
    // check that finds one; the text follows the adapter type.
    void networkSequence_data()
    {
        QTest::addColumn<QList<State>>("checks");
        QTest::addColumn<QList<int>>("statuses"); // per check, 0 for none
        QTest::addColumn<QString>("text");         // after the last check

        const State wired{"Ethernet", "10.0.0.2"};
        const State none{"Ethernet", ""};
        QTest::newRow("one miss comes back") << QList<State>{none, wired} << QList<int>{0, 0} << kEthernetText;
        QTest::newRow("two misses come back") << QList<State>{none, none, wired} << QList<int>{0, 0, 0}
                                              << kEthernetText;
        QTest::newRow("lost at the third miss, back at the first hit")
            << QList<State>{none, none, none, none, wired} << QList<int>{0, 0, 13, 0, 14} << kEthernetText;
        QTest::newRow("type NULL with an address is still a network")
            << QList<State>{{"NULL", "10.0.0.2"}, {"NULL", "10.0.0.2"}, {"NULL", "10.0.0.2"}} << QList<int>{0, 0, 0}
            << kErrorText;
        QTest::newRow("wireless") << QList<State>{{"Home WiFi", "10.0.0.2"}} << QList<int>{0}
                                  << QStringLiteral("Network: Home WiFi");
        QTest::newRow("no address says so") << QList<State>{none} << QList<int>{0} << kErrorText;
    }
    void networkSequence()
    {
        QFETCH(QList<State>, checks);
        QFETCH(QList<int>, statuses);
        auto script = std::make_shared<std::deque<State>>(checks.cbegin(), checks.cend());
        VexoraClientMain::setNetworkSource([script] {
            if (script->empty())
                return State{"Ethernet", "10.0.0.2"};
            const State next = script->front();
            script->pop_front();
            return next;
        });
        // The check at construction still finds the network.
        script->push_front(State{"Ethernet", "10.0.0.2"});
        VexoraClientMain w;
        MainWindowProbe probe(w);
        probe.networkTimer()->stop();
        QCOMPARE(probe.networkText(), kEthernetText);
        QSignalSpy spy(&w, &VexoraClientMain::signalNotifyStatus);
        for (int i = 0; i < statuses.size(); ++i) {
            probe.checkNetwork();
            QCOMPARE(spy.isEmpty() ? 0 : spy.takeFirst().at(0).toInt(), statuses.at(i));
            QVERIFY(spy.isEmpty());
        }
        QTEST(probe.networkText(), "text");
    }

    // A real link: a veth pair whose near end looks like a wired adapter to
    // the network identity (its sysfs entry is a plain folder here). Taking
    // the link down loses the network about 6 s later; the connected page
    // goes. Bringing it up reports the network back at the next check, and
    // its type follows by the check after (the type is read from the
    // framework's list of connections, refreshed at each check).
    void networkLossAndReturnOnALink()
    {
        testenv::PrivateMounts mounts;
        QVERIFY2(mounts.error().isEmpty(), qPrintable(mounts.error()));
        testenv::VethPair veth(QStringLiteral("tvnc0"), QStringLiteral("10.77.9.1/24"), QStringLiteral("tvnc1"),
                               QStringLiteral("10.77.9.2/24"));
        QVERIFY2(veth.isValid(), qPrintable(veth.errorString()));
        QTemporaryDir classNet;
        QVERIFY(QDir(classNet.path()).mkpath(QStringLiteral("tvnc0")));
        QFile type(classNet.filePath(QStringLiteral("tvnc0/type")));
        QVERIFY(type.open(QIODevice::WriteOnly) && type.write("1\n") == 2);
        type.close();
        const QString bound = mounts.bindOver(classNet.path(), QStringLiteral("/sys/class/net"));
        QVERIFY2(bound.isEmpty(), qPrintable(bound));
        VexoraClientMain::setNetworkSource({});

        VexoraClientMain w;
        MainWindowProbe probe(w);
        QCOMPARE(probe.networkText(), kEthernetText);
        QVERIFY(probe.networkOk());
        probe.connectTo(QStringLiteral("10.77.9.2"), QStringLiteral("Meeting Room"), false);
        probe.status(3);
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageConnected));

        QSignalSpy spy(&w, &VexoraClientMain::signalNotifyStatus);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(testenv::VethPair::ip({"link", "set", "tvnc0", "down"}).isEmpty());
        QVERIFY(spy.wait(15000));
        QCOMPARE(spy.takeFirst().at(0).toInt(), 13);
        QVERIFY2(clock.elapsed() >= 5500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!probe.networkOk());
        QCOMPARE(probe.networkText(), kErrorText);
        QCOMPARE(w.currentPage(), int(VexoraClientMain::PageNotFound));

        clock.restart();
        QVERIFY(testenv::VethPair::ip({"link", "set", "tvnc0", "up"}).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), 20000);
        QCOMPARE(spy.takeFirst().at(0).toInt(), 14);
        QVERIFY2(clock.elapsed() <= 4500, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(probe.networkOk());
        QTRY_COMPARE_WITH_TIMEOUT(probe.networkText(), kEthernetText, 20000);
    }

    // A receiver program on this computer holds its marker (and here the
    // mirror ports). Agreeing to stop it stops it, and the ports count as
    // free; without the marker, ports held by another program are only
    // noted. (Refusing ends the program: the last test, below.)
    void receiverProgramOnThisComputer_data()
    {
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("portsBusy");
        QTest::newRow("stopped") << true << false;
        QTest::newRow("ports held, no receiver program") << false << true;
    }
    void receiverProgramOnThisComputer()
    {
        QFETCH(bool, marker);
        testenv::ReceiverSim sim;
        QVERIFY(startLocalProgram(sim, marker));
        bool dialogSeen = false;
        if (marker)
            answerCheckPortDialog("btn_ok", &dialogSeen);
        VexoraClientMain w;
        MainWindowProbe probe(w);
        QCOMPARE(dialogSeen, marker);
        QTEST(probe.localPortsBusy(), "portsBusy");
        // A stopped program's marker is gone with it.
        QVERIFY(!probe.isLocalReceiverRunning());
    }

    // Only a program that holds the marker alone is a receiver program:
    // another client starting at the same moment looks at it as well.
    void markerHolder_data()
    {
        QTest::addColumn<bool>("exclusive");
        QTest::addColumn<bool>("receiverProgram");
        QTest::newRow("another client looking") << false << false;
        QTest::newRow("receiver program") << true << true;
    }
    void markerHolder()
    {
        QFETCH(bool, exclusive);
        VexoraClientMain w;
        MainWindowProbe probe(w);
        plat::LockFile holder;
        QVERIFY(holder.open(plat::instancePath(QStringLiteral("com.vexora.server.pc.lock"))));
        QVERIFY(exclusive ? holder.tryLock() : holder.tryLockShared());
        QTEST(probe.isLocalReceiverRunning(), "receiverProgram");
    }

    // The first start names the client after the computer (13 characters at
    // most); a later start keeps the name.
    void clientNameAtTheFirstStart()
    {
        PrivateHostName host("conference-room-pc-7"); // 20 characters
        QVERIFY(host.ok());
        QSettings(vexoraIniPath(), QSettings::IniFormat).remove("client_name");
        testenv::LogCapture log;
        {
            VexoraClientMain w;
            QCOMPARE(readClientName(), QStringLiteral("conference-ro"));
            QCOMPARE(log.linesWith({QStringLiteral("showFirstStartRename")}).size(), 1);
        }
        VexoraClientMain::setClientName(QStringLiteral("Chosen Name"));
        VexoraClientMain again;
        QCOMPARE(readClientName(), QStringLiteral("Chosen Name"));
        QCOMPARE(log.linesWith({QStringLiteral("showFirstStartRename")}).size(), 1);
        QSettings(vexoraIniPath(), QSettings::IniFormat).setValue("client_name", "Tester");
    }

    // The update check from the about dialog: the configured service, the
    // program's name and version; nothing while a command-line request is
    // pending. Its answers become messages.
    void updateCheckHooks()
    {
        RecordingChecker *checker = nullptr;
        VexoraClientMain::setUpdateCheckerFactory([&checker](QWidget *) {
            auto made = std::make_unique<RecordingChecker>();
            checker = made.get();
            return made;
        });
        VexoraClientMain w;
        MainWindowProbe probe(w);
        QVERIFY(checker);
        QVERIFY(QMetaObject::invokeMethod(&w, "checkUpdateEvent"));
        QCOMPARE(checker->calls.size(), 1);
        QCOMPARE(checker->calls.first(), (QStringList{"K3yOfTheService", "Tavelo",
                                                      "https://updates.example/app_update.php", "421", "2.0.627"}));

        emit checker->EventAlreadyNewestVersion();
        QTRY_VERIFY_WITH_TIMEOUT(probe.messageDialog()->isVisible(), 20000);
        QCOMPARE(messageText(probe), QStringLiteral("This is the latest version"));
        emit checker->sinnalNetworkError();
        QCOMPARE(messageText(probe), QStringLiteral("Failed to access the server! Please check your network and try again"));

        w.handleInstanceMessage(QStringLiteral("startArg&&10.0.0.9&&sharescreen"));
        QVERIFY(QMetaObject::invokeMethod(&w, "checkUpdateEvent"));
        QCOMPARE(checker->calls.size(), 1);
    }

    // With the cable as the default at start-up, the default moves off it
    // 2000 ms after the window is built.
    void cableDefaultAtStartUp()
    {
        const int module = m_pulse.addNullSink(QStringLiteral("tvcable"), QStringLiteral("Virtual Audio Cable"));
        QVERIFY(module >= 0);
        QVERIFY(m_pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("tvcable")}));
        QElapsedTimer clock;
        clock.start();
        VexoraClientMain w;
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::defaultSink(), QStringLiteral("speakers"), 20000);
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
        m_pulse.pactl({QStringLiteral("unload-module"), QString::number(module)});
    }

    // Installing the cable loads it and leaves the user's device the
    // default; once it is there, or while a restore runs, nothing is done.
    // The sound server is asked off the GUI thread.
    void installTheCable()
    {
        VexoraClientMain w;
        MainWindowProbe probe(w);
        testenv::LogCapture log;
        AudioUtils::instance()->setTiming({5000, 60});
        AudioUtils::instance()->startDeaultAudio();
        QVERIFY(!probe.installVirtualAudioDriver());
        QVERIFY(log.contains(QStringLiteral("Install virtual audio  driver is doing,wait and return")));
        QVERIFY(!AudioUtils::hasVirtualAudioCable());
        AudioUtils::instance()->setTiming({50, 60});
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isBusy(), 20000);

        QVERIFY(probe.installVirtualAudioDriver());
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isBusy(), 20000);
        const std::optional<plat::audio::SinkInfo> cable = plat::audio::findSinkByDescription("Virtual Audio Cable");
        QVERIFY(cable);
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
        QVERIFY(!log.contains(QStringLiteral("Virtual audio driver ready.")));
        QVERIFY(probe.installVirtualAudioDriver());
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isBusy(), 20000);
        QVERIFY(log.contains(QStringLiteral("Virtual audio driver ready.")));
        QCOMPARE(log.linesWith({QStringLiteral("Install virtual audio driver: ")}).size(), 1);

        // The settings menu's entry is checked while a cast's sound goes
        // through the cable: the setting on and the cable there (asked for
        // off the GUI thread as the menu opens). A click turns it off and
        // on again.
        QMenu *menu = probe.settingsMenu();
        QAction *entry = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Virtual Audio Cable"))
                entry = action;
        }
        QVERIFY(entry);
        const auto opened = [&]() { QVERIFY(QMetaObject::invokeMethod(menu, "aboutToShow")); };
        VexoraClientMain::setVirtualAudioEnable(1);
        opened();
        QTRY_VERIFY_WITH_TIMEOUT(entry->isChecked(), 20000);
        entry->trigger();
        QCOMPARE(readVirtualAudioEnable(), 0);
        QVERIFY(!entry->isChecked());
        entry->trigger();
        QCOMPARE(readVirtualAudioEnable(), 1);
        QVERIFY(entry->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isBusy(), 20000);

        // Without the cable the entry is unchecked, whatever the setting
        // says; a click installs the cable and keeps the setting on.
        QVERIFY(plat::audio::unloadModule(cable->ownerModule));
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::hasVirtualAudioCable(), 20000);
        opened();
        QTRY_VERIFY_WITH_TIMEOUT(!entry->isChecked(), 20000);
        entry->trigger();
        QCOMPARE(readVirtualAudioEnable(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!AudioUtils::instance()->isBusy(), 20000);
        const std::optional<plat::audio::SinkInfo> again = plat::audio::findSinkByDescription("Virtual Audio Cable");
        QVERIFY(again);
        opened();
        QTRY_VERIFY_WITH_TIMEOUT(entry->isChecked(), 20000);
        QVERIFY(plat::audio::unloadModule(again->ownerModule));
    }

    // A sound server that takes every connection and never answers: the
    // start-up move off the cable and the cable's installation wait for it
    // on threads of their own, and the window goes on meanwhile. (Here the
    // window's event loop runs while the server holds a connection no one
    // has given up on yet.)
    void aSoundServerThatNeverAnswersLeavesTheWindowFree()
    {
        QTemporaryDir dir;
        QLocalServer mute;
        QVERIFY(mute.listen(dir.filePath(QStringLiteral("pulse"))));
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + mute.fullServerName().toUtf8());
        const auto restore = qScopeGuard([&] { qputenv("PULSE_SERVER", saved); });
        // Takes the next connection and checks that its client still waits.
        const auto waitingClient = [&mute]() -> std::unique_ptr<QLocalSocket> {
            if (!QTest::qWaitFor([&] { return mute.hasPendingConnections(); }, 20000))
                return nullptr;
            std::unique_ptr<QLocalSocket> peer(mute.nextPendingConnection());
            peer->setParent(nullptr);
            peer->readAll();
            if (peer->waitForDisconnected(0))
                return nullptr;
            return peer;
        };

        // Connected before the spy: the spy wakes this thread as it is
        // called, so whatever is connected after it may not have run yet.
        std::atomic<QThread *> switchedOn{nullptr};
        const QMetaObject::Connection onSwitch =
            connect(AudioUtils::instance(), &AudioUtils::switchFinished, this,
                    [&switchedOn] { switchedOn = QThread::currentThread(); }, Qt::DirectConnection);
        const auto forget = qScopeGuard([&] { disconnect(onSwitch); });
        QSignalSpy switched(AudioUtils::instance(), &AudioUtils::switchFinished);
        VexoraClientMain w;
        // The start-up timer body, 2000 ms after the window was built.
        std::unique_ptr<QLocalSocket> client = waitingClient();
        QVERIFY2(client, "the start-up switch held the window until the server was given up on");
        QVERIFY(switched.isEmpty());
        client.reset();
        // The switch ends on its own thread, possibly before a wait could
        // begin here: the count is what tells.
        QVERIFY(testenv::processEventsUntil([&] { return !switched.isEmpty(); }, 20000));
        QVERIFY(switchedOn.load() && switchedOn.load() != QThread::currentThread());

        // Opening the settings menu asks whether the cable is there.
        MainWindowProbe probe(w);
        QMenu *menu = probe.settingsMenu();
        QVERIFY(QMetaObject::invokeMethod(menu, "aboutToShow"));
        client = waitingClient();
        QVERIFY2(client, "opening the settings menu held the window until the server was given up on");
        client.reset();
        QVERIFY(QTest::qWaitFor([] { return !AudioUtils::instance()->isQuerying(); }, 20000));

        // A click on its entry installs the cable.
        QAction *entry = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("Virtual Audio Cable"))
                entry = action;
        }
        QVERIFY(entry && !entry->isChecked());
        entry->trigger();
        QVERIFY(AudioUtils::instance()->isBusy());
        client = waitingClient();
        QVERIFY2(client, "the cable's installation held the window until the server was given up on");
        // Every later request of the installation is hung up on at once.
        QTRY_VERIFY_WITH_TIMEOUT((
            [&] {
                while (mute.hasPendingConnections())
                    delete mute.nextPendingConnection();
                client.reset();
            }(),
            !AudioUtils::instance()->isBusy()), 20000);
        disconnect(AudioUtils::instance(), &AudioUtils::switchFinished, this, nullptr);
    }

    // The connected page's shortcut button puts a launcher for the receiver
    // in the desktop folder and says so; the password stays off it.
    void desktopShortcutButton()
    {
        QTemporaryDir home;
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        VexoraClientMain w;
        MainWindowProbe probe(w);
        probe.connectTo(QStringLiteral("10.0.0.5"), QStringLiteral("Room \"A\"/2"), false);
        probe.setPassword(QStringLiteral("S3cret word"));
        probe.setPage(VexoraClientMain::PageConnected);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        testenv::click(w, "btn_shortcut");
        QTRY_VERIFY_WITH_TIMEOUT(probe.messageDialog()->isVisible(), 20000);
        QCOMPARE(messageText(probe),
                 QStringLiteral("The shortcut for Room \"A\"/2 was created successfully on your desktop."));
        QFile launcher(home.filePath(QStringLiteral("Desktop/Room \"A\"_2.desktop")));
        QVERIFY(launcher.open(QIODevice::ReadOnly));
        const QByteArray text = launcher.readAll();
        QVERIFY(text.contains("10.0.0.5 ShareScreen Shortcut"));
        QVERIFY(!text.contains("S3cret"));
        QCOMPARE(readShortcutPassword(QStringLiteral("10.0.0.5")), QStringLiteral("S3cret word"));
        qputenv("HOME", savedHome);
    }

    // Picking the extended screen without the remote-control service starts
    // the configured installer program instead, with no notice: the
    // installer tells the user what it does.
    void extendedScreenWithoutTheDriver()
    {
        QTemporaryDir dir;
        const QString installer = dir.filePath(QStringLiteral("installer"));
        QFile script(installer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch \"$0.started\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue("driverInstaller/program", installer);
        VexoraClientMain w;
        MainWindowProbe probe(w);
        testenv::LogCapture log;
        QVERIFY(QMetaObject::invokeMethod(&w, "setExtendScreen"));
        QVERIFY(!probe.messageDialog() || !probe.messageDialog()->isVisible());
        QVERIFY(!log.contains(QStringLiteral("the extended screen is unavailable")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(installer + QStringLiteral(".started")), 20000);
        QSettings(settingsIniPath(), QSettings::IniFormat).remove("driverInstaller/program");
    }

    // 2000 ms after start, one listed receiver whose address ends in ".1"
    // is connected to, unless the command line named an address.
    void connectToTheOneReceiver_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<bool>("addressGiven");
        QTest::addColumn<bool>("connects");
        QTest::newRow("one at .1") << QStringList{"127.0.0.1"} << false << true;
        QTest::newRow("one at .10") << QStringList{"127.0.0.10"} << false << false;
        QTest::newRow("two") << QStringList{"127.0.0.1", "127.0.0.21"} << false << false;
        QTest::newRow("address given") << QStringList{"127.0.0.1"} << true << false;
    }
    void connectToTheOneReceiver()
    {
        QFETCH(QStringList, addresses);
        QFETCH(bool, addressGiven);
        QFETCH(bool, connects);
        testenv::LogCapture log;
        // The command line's receiver takes the connection and stays silent,
        // so its request is still pending when the start-up connect runs (a
        // failed one would end the request, and the start-up connect would
        // then go ahead).
        QTcpServer silent;
        const ConnectServerHelper::Timing timing;
        VexoraClientMain w;
        if (addressGiven) {
            QVERIFY(silent.listen(QHostAddress(QStringLiteral("127.0.0.7")), 8121));
            ConnectServerHelper::Timing slow = timing;
            slow.addressReplyMs = 20000;
            ConnectServerHelper::instance()->setTiming(slow);
            QByteArray program("tavelo"), address("127.0.0.7");
            char *argv[] = {program.data(), address.data()};
            w.handleCommandLine(2, argv);
        }
        auto *batch = new DeviceBatch;
        for (const QString &ip : addresses)
            batch->append({QStringLiteral("Room ") + ip, ip, QStringLiteral("100000")});
        QVERIFY(QMetaObject::invokeMethod(&w, "deviceAvailibleList", Q_ARG(void *, batch)));
        if (!addressGiven)
            QCOMPARE(w.currentPage(), int(VexoraClientMain::PageDevices));

        // The timer's first step runs in every case.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral(" current no the virtual audio return")), 20000);
        QCOMPARE(log.contains(QStringLiteral("autoConnect: \"Room 127.0.0.1\"")), connects);
        if (addressGiven) {
            QVERIFY(w.launchArgs().ipGiven);
            ConnectServerHelper::instance()->cancelConnectEvent();
            ConnectServerHelper::instance()->setTiming(timing);
        }
    }

    // A program held the mirror ports at start-up without showing itself as
    // a receiver program; later it does. Showing the receiver's screen asks
    // to stop it, and once the user lets the client stop it, both previews
    // are built anew: the new mirrored one listens on the freed ports.
    void previewsRebuiltAfterTheReceiverProgramStops()
    {
        testenv::ReceiverSim sim;
        QVERIFY(startLocalProgram(sim, false));
        VexoraClientMain w;
        MainWindowProbe probe(w);
        QVERIFY(probe.localPortsBusy());
        const QPointer<QWidget> snapshot = topLevel("desktop_preview");
        const QPointer<QWidget> mirrored = topLevel("desktop_preview_v2");
        QVERIFY(snapshot && mirrored);

        plat::LockFile marker;
        QVERIFY(marker.open(plat::instancePath(QStringLiteral("com.vexora.server.pc.lock"))));
        QVERIFY(marker.tryLock());
        bool dialogSeen = false;
        answerCheckPortDialog("btn_ok", &dialogSeen);
        // A receiver with the control channel that has not said whether it
        // shows its screen: after the check nothing else starts.
        probe.connectTo(QStringLiteral("127.0.0.2"), QStringLiteral("Tavelo Sim"), true);
        probe.status(STATUS_TV_MIRROR);
        QVERIFY(dialogSeen);
        QVERIFY(!probe.localPortsBusy());
        QVERIFY(snapshot.isNull() && mirrored.isNull());
        QVERIFY(topLevel("desktop_preview") && topLevel("desktop_preview_v2"));
        QTcpSocket mirrorPort;
        mirrorPort.connectToHost(QHostAddress::LocalHost, 51040);
        QVERIFY(mirrorPort.waitForConnected(20000));
    }

    // Refusing to stop the receiver program on this computer ends the
    // program's event loop with code 0 a moment later. Ending the loop stays
    // in force for the rest of the process, so this runs last.
    void receiverProgramRefusedEndsTheProgram()
    {
        testenv::ReceiverSim sim;
        QVERIFY(startLocalProgram(sim, true));
        testenv::LogCapture log;
        bool dialogSeen = false;
        answerCheckPortDialog("btn_cancel", &dialogSeen);
        VexoraClientMain w;
        MainWindowProbe probe(w);
        QVERIFY(dialogSeen);
        QVERIFY(probe.isLocalReceiverRunning());
        QVERIFY(probe.localPortsBusy());
        QVERIFY(log.contains(QStringLiteral("the VexoraServer is Running ,exit")));
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, [&loop] { loop.exit(1); });
        QCOMPARE(loop.exec(), 0);
    }

private:
    // The simulator playing a receiver program on this computer that holds
    // the mirror ports and, with marker, its marker.
    static bool startLocalProgram(testenv::ReceiverSim &sim, bool marker)
    {
        QStringList args{QStringLiteral("--local-program")};
        if (marker)
            args << QStringLiteral("--hold-lock") << plat::instancePath(QStringLiteral("com.vexora.server.pc.lock"));
        if (!sim.start(QJsonObject{{"identities", QJsonArray()}}, args)) {
            qWarning() << sim.errorString();
            return false;
        }
        return true;
    }
    static QWidget *topLevel(const char *name)
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(name))
                return w;
        }
        return nullptr;
    }
    // Clicks the button of the same-computer dialog once the window shows it.
    static void answerCheckPortDialog(const char *button, bool *seen)
    {
        QTimer::singleShot(0, qApp, [button, seen] {
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DialogCheckPort *>(QApplication::activeModalWidget()), 20000);
            *seen = true;
            testenv::click(*QApplication::activeModalWidget(), button);
        });
    }

    QTemporaryDir m_runtime;
    testenv::PrivateDataFolder m_data;
    testenv::PrivatePulse m_pulse;
    QTranslator m_english;
};

QTEST_MAIN(TestWindowChecks)
#include "tst_windowchecks.moc"
