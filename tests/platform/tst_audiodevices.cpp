// The sound-server layer against a PulseAudio of the test's own: default
// sink, sinks by description, mute, and loopback capture of a sink.

#include "platform/audio.h"
#include "platform/pulse/sinkports.h"
#include "tests/support/privatepulse.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace plat::audio;

namespace {

// Reads about `ms` milliseconds of capture; the peak absolute sample.
float capturePeak(LoopbackCapture &capture, const SampleSpec &spec, int ms, qint64 *bytes = nullptr)
{
    std::vector<char> buffer(65536);
    // The target is a byte count, not elapsed time. At 48000 Hz with six four-byte samples per
    // frame, 200 ms comes to 48000 * 24 * 200 / 1000 = 230400 bytes, so at least four reads of
    // this 65536-byte buffer. The last read may overshoot the target.
    const qint64 want = qint64(spec.rate) * spec.bytesPerFrame() * ms / 1000;
    qint64 total = 0;
    float peak = 0;
    while (total < want) {
        const qint64 n = capture.read(buffer.data(), qint64(buffer.size()));
        // Zero (interrupted) and negative (failed) both end the loop early, so the peak then
        // covers only what arrived before.
        if (n <= 0)
            break;
        // The bytes are taken as native floats with the channels interleaved, so the peak is over
        // all channels together. This relies on each read starting on a sample boundary; n / 4
        // leaves out any partial sample at the end.
        const float *samples = reinterpret_cast<const float *>(buffer.data());
        for (qint64 i = 0; i < n / 4; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        total += n;
    }
    if (bytes)
        *bytes = total;
    return peak;
}

} // namespace

// The slots share one private server and run in the order they are declared, so each has to leave
// the server as it found it: "speakers" as the unmuted default sink, and no extra modules loaded.
// The two sinks added in initTestCase stay for the whole run, and later slots rely on their names,
// descriptions and format.
class TestAudioDevices : public QObject {
    Q_OBJECT

private:
    testenv::PrivatePulse pulse;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QString why;
        // A skip inside initTestCase skips every test in the class, so a machine that cannot run
        // the server reports a skip, not a row of failures.
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QVERIFY(pulse.addNullSink(QStringLiteral("cable"), QStringLiteral("Virtual Audio Cable")) >= 0);
        QVERIFY(pulse.addNullSink(QStringLiteral("surround"), QStringLiteral("Surround"), 6, 48000) >= 0);
    }

    void sinksDefaultAndMute()
    {
        QCOMPARE(defaultSink(), QStringLiteral("speakers"));
        const QList<SinkInfo> all = sinks();
        // Name and description are joined as one string so that the check covers the pairing, and
        // a failure prints the whole list.
        QStringList descriptions;
        for (const SinkInfo &s : all)
            descriptions << s.name + QLatin1Char('=') + s.description;
        QVERIFY2(descriptions.contains(QStringLiteral("cable=Virtual Audio Cable")), qPrintable(descriptions.join(',')));
        for (const SinkInfo &s : all) {
            // Null sinks have no ports, and can play.
            QCOMPARE(s.activePort, PortState::NoPorts);
            QVERIFY(s.canPlay());
            if (s.name == QLatin1String("surround")) {
                QCOMPARE(s.channels, 6);
                QCOMPARE(s.rate, 48000);
                QCOMPARE(s.volumePercent, 100);
            }
        }

        QVERIFY(setDefaultSink(QStringLiteral("cable")));
        QCOMPARE(defaultSink(), QStringLiteral("cable"));
        // A refused change must also leave the current default alone, which the next line checks.
        QVERIFY(!setDefaultSink(QStringLiteral("no-such-sink")));
        QCOMPARE(defaultSink(), QStringLiteral("cable"));
        QVERIFY(setDefaultSink(QStringLiteral("speakers")));

        QCOMPARE(sinkMute(QStringLiteral("speakers")), std::optional<bool>(false));
        QVERIFY(setSinkMute(QStringLiteral("speakers"), true));
        QCOMPARE(sinkMute(QStringLiteral("speakers")), std::optional<bool>(true));
        QVERIFY(setSinkMute(QStringLiteral("speakers"), false));
        QCOMPARE(sinkMute(QStringLiteral("speakers")), std::optional<bool>(false));
        // An unknown sink gives an empty optional, which keeps "no such sink" distinct from "not
        // muted".
        QCOMPARE(sinkMute(QStringLiteral("no-such-sink")), std::nullopt);
    }

    // A device plays through the port in use. A sound card's HDMI output
    // with no screen attached is listed like any other device, but its
    // port says it is unplugged: it cannot play.
    void portInUseDecidesWhetherADeviceCanPlay_data()
    {
        QTest::addColumn<QList<int>>("ports"); // availability of each port
        QTest::addColumn<int>("active");       // index of the active port, -1 for none
        // The state travels as an int, so each row casts its PortState and the test casts the
        // result back the same way before comparing.
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("canPlay");
        QTest::newRow("no ports") << QList<int>{} << -1 << int(PortState::NoPorts) << true;
        QTest::newRow("HDMI unplugged") << QList<int>{PA_PORT_AVAILABLE_NO} << 0 << int(PortState::Unplugged) << false;
        QTest::newRow("HDMI plugged") << QList<int>{PA_PORT_AVAILABLE_YES} << 0 << int(PortState::Plugged) << true;
        QTest::newRow("no jack detection") << QList<int>{PA_PORT_AVAILABLE_UNKNOWN} << 0 << int(PortState::Unknown)
                                           << true;
        // Headphones unplugged, speakers in use: the port in use counts.
        QTest::newRow("the active port, not the first")
            << QList<int>{PA_PORT_AVAILABLE_NO, PA_PORT_AVAILABLE_YES} << 1 << int(PortState::Plugged) << true;
        QTest::newRow("an unplugged port in use beside a plugged one")
            << QList<int>{PA_PORT_AVAILABLE_YES, PA_PORT_AVAILABLE_NO} << 1 << int(PortState::Unplugged) << false;
        // Differs from the "no ports" row, although both have a null active port: only a sink with
        // an empty port list may play without one.
        QTest::newRow("ports, none in use") << QList<int>{PA_PORT_AVAILABLE_YES} << -1 << int(PortState::NoActivePort)
                                            << false;
    }
    void portInUseDecidesWhetherADeviceCanPlay()
    {
        QFETCH(QList<int>, ports);
        QFETCH(int, active);
        // Sized once up front, because portList keeps pointers into this vector and a later
        // reallocation would leave them dangling.
        std::vector<pa_sink_port_info> portInfos(size_t(ports.size()));
        std::vector<pa_sink_port_info *> portList;
        for (int i = 0; i < ports.size(); ++i) {
            portInfos[size_t(i)] = pa_sink_port_info{};
            portInfos[size_t(i)].available = ports.at(i);
            portList.push_back(&portInfos[size_t(i)]);
        }
        pa_sink_info info{};
        info.n_ports = uint32_t(ports.size());
        info.ports = portList.empty() ? nullptr : portList.data();
        // With ports {NO, YES} and active 1, this points at the second entry, so the state must
        // come out as Plugged whatever the first port says. An index of -1 becomes a null pointer.
        info.active_port = active >= 0 ? portList[size_t(active)] : nullptr;
        SinkInfo sink;
        sink.activePort = activePortState(info);
        QTEST(int(sink.activePort), "state");
        QTEST(sink.canPlay(), "canPlay");
    }

    void nullSinkCableComesAndGoes()
    {
        // A description that would end a carelessly quoted value and add
        // arguments of its own if it were pasted into the module arguments.
        const QString description = QStringLiteral("Virtual Audio Cable \"Ж\" it's \\ x' sink_name=evil y=\"");
        const int module = loadNullSink(QStringLiteral("tavelo_cable"), description);
        QVERIFY(module >= 0);
        // Finds by a part of the description and ignores case, including the Cyrillic letter. The
        // quote and that letter also keep the "cable" sink from matching, since its description is
        // just "Virtual Audio Cable".
        std::optional<SinkInfo> cable = findSinkByDescription(QStringLiteral("VIRTUAL AUDIO CABLE \"ж"));
        QVERIFY(cable);
        QCOMPARE(cable->name, QStringLiteral("tavelo_cable"));
        QCOMPARE(cable->description, description);
        QCOMPARE(cable->ownerModule, module);
        QVERIFY(!findSinkByDescription(QStringLiteral("virtual audio cable \"ж"), Qt::CaseSensitive));
        // Had the description broken out of its quoting, its sink_name=evil would have been read
        // as an argument and could have named the sink.
        for (const SinkInfo &s : sinks())
            QVERIFY(s.name != QLatin1String("evil"));

        QCOMPARE(loadNullSink(QStringLiteral("tavelo_cable"), QStringLiteral("again")), -1); // the name is taken
        QCOMPARE(loadNullSink(QStringLiteral("bad name"), QStringLiteral("x")), -1);
        QCOMPARE(loadNullSink(QStringLiteral("x sink_name=y"), QStringLiteral("x")), -1);

        QVERIFY(unloadModule(module));
        QVERIFY(!findSinkByDescription(QStringLiteral("it's")));
        // The index is no longer loaded after the first unload, so a repeat must report failure,
        // as must the -1 that a failed load returns.
        QVERIFY(!unloadModule(module));
        QVERIFY(!unloadModule(-1));
    }

    void loopbackHearsWhatTheSinkPlays()
    {
        const QString wav = dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(testenv::PrivatePulse::writeToneWav(wav, 1000, 3.0, 0.5));
        LoopbackCapture capture;
        SampleSpec spec;
        QVERIFY(capture.open(QStringLiteral("surround"), &spec));
        QCOMPARE(spec.channels, 6);
        QCOMPARE(spec.rate, 48000);
        // Silence is checked before playback, so that the later peak can only come from the tone.
        QVERIFY(capturePeak(capture, spec, 200) < 0.01f);

        auto player = pulse.play(wav, QStringLiteral("surround"));
        QVERIFY(player);
        // The tone shows up within a second or two, at about the amplitude played.
        QElapsedTimer clock;
        clock.start();
        float peak = 0;
        // Each pass reads about 100 ms of sound and the clock is checked only between passes. The
        // loop stops at the first peak of 0.3 or more.
        while (clock.elapsed() < 4000 && peak < 0.3f)
            peak = capturePeak(capture, spec, 100);
        QVERIFY2(peak > 0.3f && peak < 0.7f, qPrintable(QString::number(peak)));
        player->kill();
        player->waitForFinished();
    }

    void interruptEndsAWaitingRead()
    {
        LoopbackCapture capture;
        SampleSpec spec;
        QVERIFY(capture.open(QStringLiteral("speakers"), &spec));
        // Starts at 1, a value the reader never stores, since its loop ends only on zero or less.
        std::atomic<qint64> result{1};
        std::atomic<bool> done{false};
        std::thread reader([&] {
            std::vector<char> buffer(8192);
            qint64 n = 1;
            while (n > 0)
                n = capture.read(buffer.data(), qint64(buffer.size()));
            result = n;
            done = true;
        });
        // Gives the reader time to get into its read loop before the interrupt.
        QThread::msleep(100);
        QElapsedTimer clock;
        clock.start();
        capture.interrupt();
        while (!done && clock.elapsed() < 20000)
            QThread::msleep(1);
        // Noted before the join, which has no time limit of its own. The check itself waits until
        // after the join, because a failing QVERIFY returns at once and destroying a joinable
        // std::thread terminates the program.
        const bool ended = done;
        reader.join();
        QVERIFY(ended);
        QCOMPARE(qint64(result), qint64(0));
        char one[8];
        // The interrupt sticks: a later read also returns 0 and does not wait for sound.
        QCOMPARE(capture.read(one, sizeof one), qint64(0));
    }

    void noServerFailsCleanly()
    {
        const QByteArray saved = qgetenv("PULSE_SERVER");
        // Names a socket that does not exist in the temporary folder, so every connection attempt
        // fails.
        qputenv("PULSE_SERVER", "unix:" + dir.filePath(QStringLiteral("nothing-here")).toLocal8Bit());
        QCOMPARE(defaultSink(), QString());
        QVERIFY(sinks().isEmpty());
        QVERIFY(!setDefaultSink(QStringLiteral("speakers")));
        QCOMPARE(loadNullSink(QStringLiteral("cable2"), QStringLiteral("Cable")), -1);
        QVERIFY(!findSinkByDescription(QStringLiteral("Speakers")));
        LoopbackCapture capture;
        QVERIFY(!capture.open(QStringLiteral("speakers"), nullptr));
        char one[8];
        // A capture that never opened reads as -1, unlike the 0 of an interrupted one.
        QCOMPARE(capture.read(one, sizeof one), qint64(-1));
        qputenv("PULSE_SERVER", saved);
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestAudioDevices)
#include "tst_audiodevices.moc"
