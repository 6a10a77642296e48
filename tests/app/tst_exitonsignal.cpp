// The real program asked to end by a signal (kill, a logout, Ctrl+C in its
// terminal) leaves by the close button's road: the receiver hears TEARDOWN,
// and the sound server's default device and the speakers' mute are as they
// were before the cast.
//
// The program runs in a private home with a sound server of the test's own
// (speakers, and a "Virtual Audio Cable" that a cast makes the default while
// it mutes the speakers), against the receiver simulator. Its network check
// needs a wired adapter with an address, or it would end the connection
// after 6 s: a veth pair whose near end looks wired in a sysfs of the test's
// own (the same set-up as the window's network test).
#include "platform/audio.h"
#include "tests/support/privatehome.h"
#include "tests/support/privatemounts.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/vethpair.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <signal.h>

namespace {

const QString kReceiver = QStringLiteral("127.0.0.2");

QString taveloPath()
{
    return testenv::binaryDir() + QStringLiteral("/app/tavelo");
}

} // namespace

class TestExitOnSignal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(QFileInfo::exists(taveloPath()), qPrintable(taveloPath()));
        QString why;
        QVERIFY2(m_pulse.start(&why), qPrintable(why));
        QVERIFY(m_pulse.keepAwake(QStringLiteral("speakers")));
        QVERIFY(m_pulse.addNullSink(QStringLiteral("tvcable"), QStringLiteral("Virtual Audio Cable")) >= 0);
        QVERIFY(m_pulse.keepAwake(QStringLiteral("tvcable")));
        // The program's own mirror receiver holds 51040 and 51030.
        const QJsonObject identity{
                {"name", "r1"}, {"address", kReceiver}, {"ports", QJsonObject{{"51040", 0}, {"51030", 0}}}};
        QVERIFY2(m_sim.start(QJsonObject{{"identities", QJsonArray{identity}}}), qPrintable(m_sim.errorString()));
    }

    void init()
    {
        m_home = std::make_unique<testenv::PrivateHome>();
        QVERIFY(m_home->isValid());
        QVERIFY(plat::audio::setDefaultSink(QStringLiteral("speakers")));
        QVERIFY(plat::audio::setSinkMute(QStringLiteral("speakers"), false));
    }

    void cleanup()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(20000);
        }
        if (m_program && QTest::currentTestFailed())
            std::fprintf(stderr, "%s\n", qPrintable(log()));
        m_program.reset();
        m_home.reset();
    }

    // Each signal that asks a program to end: the window's exit path runs
    // and the program ends normally.
    void signalsTakeTheExitPath_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalsTakeTheExitPath()
    {
        QFETCH(int, sig);
        start({});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("Vexora Client Start by EXE")), 20000);
        QVERIFY(::kill(pid_t(m_program->processId()), sig) == 0);
        QVERIFY(m_program->waitForFinished(30000));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QVERIFY(log().contains(QStringLiteral("ExitOnSignal signal %1 ").arg(sig)));
        QVERIFY(log().contains(QLatin1String("VexoraClientMain::exitApp")));
    }

    // SIGTERM in the middle of a cast started by a second start with the
    // receiver's address, as the desktop shortcut does while Tavelo runs.
    // (The first start's own check of the playback device, 2 s after it
    // began, is over by then and does not meet the cast.)
    void sigtermDuringACast()
    {
        testenv::PrivateMounts mounts;
        QVERIFY2(mounts.error().isEmpty(), qPrintable(mounts.error()));
        testenv::VethPair veth(QStringLiteral("tvsg0"), QStringLiteral("10.77.8.1/24"), QStringLiteral("tvsg1"),
                               QStringLiteral("10.77.8.2/24"));
        QVERIFY2(veth.isValid(), qPrintable(veth.errorString()));
        QTemporaryDir classNet;
        QVERIFY(QDir(classNet.path()).mkpath(QStringLiteral("tvsg0")));
        QFile type(classNet.filePath(QStringLiteral("tvsg0/type")));
        QVERIFY(type.open(QIODevice::WriteOnly) && type.write("1\n") == 2);
        type.close();
        const QString bound = mounts.bindOver(classNet.path(), QStringLiteral("/sys/class/net"));
        QVERIFY2(bound.isEmpty(), qPrintable(bound));

        const int mark = m_sim.mark();
        start({});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QLatin1String("AudioUtils::switchToNoVexoraAudio")), 20000);
        QProcess second;
        second.setProcessEnvironment(m_program->processEnvironment());
        second.setWorkingDirectory(m_home->home());
        second.start(taveloPath(), {kReceiver, QStringLiteral("sharescreen")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 255);
        QVERIFY(!m_sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 60000, mark).isEmpty());
        // The cast plays into the cable and keeps the speakers quiet meanwhile.
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::defaultSink(), QStringLiteral("tvcable"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(true), 20000);
        QVERIFY(m_sim.events({{"service", "rtsp"}, {"event", "teardown"}}, mark).isEmpty());

        QVERIFY(::kill(pid_t(m_program->processId()), SIGTERM) == 0);
        QVERIFY(m_program->waitForFinished(30000));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
        QVERIFY(!m_sim.waitEvent({{"service", "rtsp"}, {"event", "teardown"}}, 20000, mark).isEmpty());
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
        QCOMPARE(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(false));
        QVERIFY(m_sim.violationsExceptCutPayload(mark).isEmpty());
    }

private:
    void start(const QStringList &args)
    {
        m_program = std::make_unique<QProcess>();
        QProcessEnvironment env = m_home->environment();
        env.remove(QStringLiteral("XDG_SESSION_TYPE"));
        m_program->setProcessEnvironment(env);
        m_program->setWorkingDirectory(m_home->home());
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(taveloPath(), args);
        QVERIFY(m_program->waitForStarted(20000));
    }
    QString log() const
    {
        QFile f(m_home->dataHome() + QStringLiteral("/TaveloClient/Tavelo.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    testenv::PrivatePulse m_pulse;
    testenv::ReceiverSim m_sim;
    std::unique_ptr<testenv::PrivateHome> m_home;
    std::unique_ptr<QProcess> m_program;
};

QTEST_GUILESS_MAIN(TestExitOnSignal)
#include "tst_exitonsignal.moc"
