// The default playback device around the virtual audio cable, against a
// PulseAudio server of the test's own: moving the default off the cable,
// the restore after the cable's installation, and no sound server at all.
#include "engine/audioutils.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatepulse.h"

#include <QLocalSocket>
#include <QLocalServer>
#include <QSemaphore>
#include <QtTest>

namespace {

struct Sink {
    QString name;
    QString description;
};

} // namespace

Q_DECLARE_METATYPE(QList<Sink>)

class TestAudioUtils : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString whyNot;
        if (!m_pulse.start(&whyNot))
            QSKIP(qPrintable(whyNot));
        // The server's command-line interface on a socket: it can change a
        // sink's description, which pactl cannot.
        QVERIFY(m_cliDir.isValid());
        QVERIFY(m_pulse.pactl({QStringLiteral("load-module"), QStringLiteral("module-cli-protocol-unix"),
                               QStringLiteral("socket=") + m_cliDir.filePath(QStringLiteral("cli"))}));
    }

    void cleanup()
    {
        for (int module : qAsConst(m_modules))
            m_pulse.pactl({QStringLiteral("unload-module"), QString::number(module)});
        m_modules.clear();
        setDescription(QStringLiteral("speakers"), QStringLiteral("Speakers"));
        QVERIFY(m_pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")}));
        QVERIFY(testenv::processEventsUntil([] { return !AudioUtils::instance()->isBusy(); }, 20000));
        AudioUtils::instance()->setTiming(AudioUtils::Timing());
    }

    // At start-up: the default goes off the cable to the last device that is
    // neither a cable nor a screen-share device, in the server's order. The
    // server's first sink is "speakers" (Speakers).
    void switchAwayFromTheCable_data()
    {
        QTest::addColumn<QList<Sink>>("added");
        QTest::addColumn<QString>("speakersDescription");
        QTest::addColumn<QString>("defaultSink");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("leftAlone");

        const Sink cable{"tvcable", "Virtual Audio Cable"};
        QTest::newRow("cable default: the last plain device wins")
            << QList<Sink>{cable, {"tvshare", "My ScreenShare Device"}, {"tvhdmi", "HDMI Output"}} << "Speakers"
            << "tvcable"
            << "tvhdmi" << false;
        QTest::newRow("screen-share devices never") << QList<Sink>{cable, {"tvshare", "SCREENSHARE out"}}
                                                    << "Speakers"
                                                    << "tvcable"
                                                    << "speakers" << false;
        QTest::newRow("the cable in capitals") << QList<Sink>{{"tvcable", "VIRTUAL AUDIO CABLE 16ch"}} << "Speakers"
                                               << "tvcable"
                                               << "speakers" << false;
        QTest::newRow("no other device: unchanged")
            << QList<Sink>{cable} << "ScreenShare Speakers" << "tvcable" << "tvcable" << false;
        QTest::newRow("default not the cable: unchanged")
            << QList<Sink>{cable, {"tvhdmi", "HDMI Output"}} << "Speakers"
            << "speakers"
            << "speakers" << true;
    }
    void switchAwayFromTheCable()
    {
        QFETCH(QList<Sink>, added);
        QFETCH(QString, speakersDescription);
        QFETCH(QString, defaultSink);
        QFETCH(bool, leftAlone);
        for (const Sink &sink : added)
            addSink(sink.name, sink.description);
        setDescription(QStringLiteral("speakers"), speakersDescription);
        QVERIFY(m_pulse.pactl({QStringLiteral("set-default-sink"), defaultSink}));

        testenv::LogCapture log;
        AudioUtils::instance()->switchToNoVexoraAudio();
        QTEST(plat::audio::defaultSink(), "expected");
        QCOMPARE(log.contains(QStringLiteral(" current no the virtual audio return")), leftAlone);
    }

    // After the cable's installation: the user's device is remembered, and
    // once the cable shows up (here as the new default, as an installer may
    // leave it) the user's device is the default again.
    void restoreAfterTheCableAppears()
    {
        AudioUtils *audio = AudioUtils::instance();
        audio->setTiming({50, 60});
        testenv::LogCapture log;
        audio->startDeaultAudio();
        QVERIFY(audio->isBusy());
        // A second request while the restore runs does nothing.
        audio->startDeaultAudio();
        QCOMPARE(log.linesWith({QStringLiteral("AudioUtils::startDeaultAudio")}).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("AudioUtils::doSetDeaultAudio 2")), 20000);

        // The cable turns up as the default in one step: a sink is made the
        // default under another name, then renamed to the cable.
        addSink(QStringLiteral("tvcable"), QStringLiteral("Pending Device"));
        cli("set-default-sink tvcable\nupdate-sink-proplist tvcable device.description=\"Virtual Audio Cable\"\n");

        QTRY_VERIFY_WITH_TIMEOUT(!audio->isBusy(), 20000);
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
        QVERIFY(log.contains(QStringLiteral("Find Vexora Audio  \"Virtual Audio Cable\"")));
    }

    // A cable that never appears: after the last check the remembered device
    // is the default again all the same.
    void restoreWhenTheCableNeverAppears()
    {
        AudioUtils *audio = AudioUtils::instance();
        audio->setTiming({100, 3});
        addSink(QStringLiteral("tvother"), QStringLiteral("Other Device"));
        testenv::LogCapture log;
        audio->startDeaultAudio();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("AudioUtils::doSetDeaultAudio 1")), 20000);
        QVERIFY(m_pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("tvother")}));

        QTRY_VERIFY_WITH_TIMEOUT(!audio->isBusy(), 20000);
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
        // Checks 1 to 4, then the end.
        QVERIFY(log.contains(QStringLiteral("AudioUtils::doSetDeaultAudio 4")));
        QVERIFY(!log.contains(QStringLiteral("AudioUtils::doSetDeaultAudio 5")));
        QVERIFY(log.contains(QStringLiteral("AudioUtils::doSetDeaultAudio  end !")));
    }

    // The cable's installation loads it once.
    void loadTheCable()
    {
        QVERIFY(!AudioUtils::hasVirtualAudioCable());
        QVERIFY(AudioUtils::loadVirtualCable());
        const std::optional<plat::audio::SinkInfo> cable = plat::audio::findSinkByDescription("Virtual Audio Cable");
        QVERIFY(cable);
        m_modules << cable->ownerModule;
        QVERIFY(AudioUtils::hasVirtualAudioCable());
        QVERIFY(!AudioUtils::loadVirtualCable());
        // Loading it did not take the default from the user's device.
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
    }

    // A cable check asked for while the previous one has answered but not
    // ended yet (a menu opened again at that moment) is answered by a check
    // of its own, which sees the cable added meanwhile.
    void cableCheckAskedWhileOneEnds()
    {
        AudioUtils *audio = AudioUtils::instance();
        QVERIFY(testenv::processEventsUntil([audio] { return !audio->isQuerying(); }, 20000));
        QSemaphore answered, goOn;
        QList<bool> answers; // written on the check's thread, read once it has ended
        // On the check's thread, as it answers: hold it there until the
        // next check has been asked for.
        const QMetaObject::Connection hold = connect(
            audio, &AudioUtils::cableChecked, this,
            [&](bool present) {
                answers << present;
                answered.release();
                goOn.acquire();
            },
            Qt::DirectConnection);
        audio->startCableCheck();
        QVERIFY(answered.tryAcquire(1, 20000));
        addSink(QStringLiteral("tvcable"), QStringLiteral("Virtual Audio Cable"));
        audio->startCableCheck();
        goOn.release();
        const bool second = answered.tryAcquire(1, 20000);
        goOn.release();
        audio->waitForQueries();
        disconnect(hold);
        QVERIFY2(second, "the second check was dropped");
        QCOMPARE(answers, (QList<bool>{false, true}));
    }

    // Without a sound server every call returns at once and changes nothing.
    void noSoundServer()
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/tavelo-no-pulse");
        AudioUtils *audio = AudioUtils::instance();
        audio->setTiming({10, 2});
        QVERIFY(!AudioUtils::defaultRenderEndpoint());
        QVERIFY(AudioUtils::activeRenderEndpoints().isEmpty());
        QVERIFY(!AudioUtils::hasVirtualAudioCable());
        QVERIFY(!AudioUtils::loadVirtualCable());
        QVERIFY(!AudioUtils::setDefaultEndpoint(QStringLiteral("speakers")));
        audio->switchToNoVexoraAudio();
        audio->startDeaultAudio();
        QTRY_VERIFY_WITH_TIMEOUT(!audio->isBusy(), 20000);
        qputenv("PULSE_SERVER", saved);
    }

    // A server that takes the connection and never answers: a call (the
    // start-up switch makes these on the GUI thread) gives up instead of
    // hanging.
    void soundServerThatNeverAnswers()
    {
        QTemporaryDir dir;
        QLocalServer mute;
        QVERIFY(mute.listen(dir.filePath(QStringLiteral("pulse"))));
        const QByteArray saved = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + mute.fullServerName().toUtf8());
        QVERIFY(!AudioUtils::defaultRenderEndpoint());
        qputenv("PULSE_SERVER", saved);
    }

private:
    void addSink(const QString &name, const QString &description)
    {
        const int module = m_pulse.addNullSink(name, description);
        QVERIFY(module >= 0);
        m_modules << module;
    }
    // Runs commands of the server's command-line interface, one per line,
    // in order, and waits until the server has taken them.
    void cli(const QByteArray &commands)
    {
        QLocalSocket socket;
        socket.connectToServer(m_cliDir.filePath(QStringLiteral("cli")));
        QVERIFY(socket.waitForConnected(20000));
        socket.write(commands);
        QVERIFY(socket.waitForBytesWritten(20000));
        socket.disconnectFromServer();
        // A query over the native protocol comes after what the CLI took.
        QVERIFY(m_pulse.pactl({QStringLiteral("info")}));
    }
    void setDescription(const QString &sink, const QString &description)
    {
        cli("update-sink-proplist " + sink.toUtf8() + " device.description=\"" + description.toUtf8() + "\"\n");
        QTRY_VERIFY_WITH_TIMEOUT(plat::audio::findSinkByDescription(description, Qt::CaseSensitive), 20000);
    }

    testenv::PrivatePulse m_pulse;
    QTemporaryDir m_cliDir;
    QList<int> m_modules;
};

QTEST_GUILESS_MAIN(TestAudioUtils)
#include "tst_audioutils.moc"
