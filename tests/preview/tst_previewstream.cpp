// The mirrored preview against the receiver simulator's mirroring sender:
// the preview's start request makes the "box" stream an ffmpeg-made H.264
// file and AAC-ELD sound into the embedded receiver; every picture of the
// file is decoded at its size, the sound reaches the PC's playback once it
// is switched on, and a TEARDOWN of type 119 is the box ending the mirror.

#include "airplay/mirrorreceiver.h"
#include "engine/aaceldencoder.h"
#include "preview/airplaysoundbridge.h"
#include "preview/audiooutput.h"
#include "preview/desktop_preview_v2.h"
#include "preview/videopreview.h"
#include "preview/videopreviewimpl.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/videoprobe.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

const QString Box = QStringLiteral("127.0.0.2");

// Two seconds of a 1 kHz tone as the sender's sound file: raw AAC-ELD
// access units and their lengths, one per line.
bool writeSoundFile(const QString &path, int *frames)
{
    AacEldEncoder encoder;
    if (!encoder.open())
        return false;
    QFile units(path), lengths(path + ".lengths");
    if (!units.open(QIODevice::WriteOnly) || !lengths.open(QIODevice::WriteOnly))
        return false;
    std::vector<float> samples(2 * 44100 * 2);
    for (int i = 0; i < 2 * 44100; ++i)
        samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] = float(0.5 * std::sin(2 * M_PI * 1000 * i / 44100.0));
    *frames = 0;
    encoder.encodeChunk(samples.data(), 2 * 44100, 44100, 2, [] { return 100; },
                        [&](const uchar *unit, int length) {
                            units.write(reinterpret_cast<const char *>(unit), length);
                            lengths.write(QByteArray::number(length) + '\n');
                            ++*frames;
                        });
    return true;
}

// Datagrams the system dropped in this network namespace because a UDP
// socket's receive buffer was full (-1 when it cannot be read).
qint64 udpReceiveBufferDrops()
{
    QFile snmp(QStringLiteral("/proc/net/snmp"));
    if (!snmp.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = snmp.readAll().split('\n');
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (!lines[i].startsWith("Udp: ") || !lines[i + 1].startsWith("Udp: "))
            continue;
        const int column = lines[i].simplified().split(' ').indexOf("RcvbufErrors");
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        return column > 0 && column < values.size() ? values[column].toLongLong() : -1;
    }
    return -1;
}

} // namespace

class TestPreviewStream : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder data;
    testenv::PrivatePulse pulse;
    testenv::ReceiverSim sim;
    QTemporaryDir dir;
    std::unique_ptr<desktop_preview_v2> window;
    testenv::ProbedVideo fixture;
    int soundFrames = 0;

    VideoPreviewImpl *impl() { return window->videoPreview()->impl(); }

    // Whether the box starts and stops mirroring on the preview's requests.
    bool setOnPreview(bool on)
    {
        return sim.command({{"cmd", "set"}, {"path", "mirror_sender.on_preview"}, {"value", on}}).value("ok").toBool();
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(data.install());
        QString why;
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QVERIFY(pulse.addNullSink(QStringLiteral("preview"), QStringLiteral("Preview")) >= 0);
        AirPlay::AudioOutput::setPreferredDevice(QStringLiteral("preview"));

        // A fixture this program did not encode: ffmpeg's choices for a live
        // stream, as a mirroring box makes one (no pictures held back for
        // reordering, which a stream that never ends could not flush).
        const QString video = dir.filePath(QStringLiteral("box.h264"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30", "-frames:v", "45",
                      "-c:v", "libx264", "-tune", "zerolatency", "-pix_fmt", "yuv420p", "-f", "h264", video});
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
        fixture = testenv::probeH264(video);
        QVERIFY2(fixture.ok, qPrintable(fixture.error));
        QCOMPARE(fixture.frames.size(), 45);
        const QString sound = dir.filePath(QStringLiteral("box.eld"));
        QVERIFY(writeSoundFile(sound, &soundFrames));

        MirrorReceiver::setSharedPorts(0, 0);
        window = std::make_unique<desktop_preview_v2>();
        // A picture that is slow to come on a busy machine is no failure here.
        window->videoPreview()->setLoadingTimeout(3600 * 1000);
        const quint16 rtspPort = MirrorReceiver::shared()->rtspPort();
        const QJsonObject sender{{"rtsp_port", rtspPort}, {"video_file", video}, {"audio_file", sound},
                                 {"loop", false}, {"fps", 30}};
        const QJsonObject scenario{
            {"identities", QJsonArray{QJsonObject{{"name", "r1"}, {"address", Box}, {"mirror_sender", sender}}}}};
        QVERIFY2(sim.start(scenario, {"--set", R"(ports={"51040":0,"51030":0})"}), qPrintable(sim.errorString()));
    }

    void cleanupTestCase()
    {
        window.reset();
        sim.stop();
        AirPlay::AudioOutput::setPreferredDevice(QString());
    }

    // Every picture of the file decoded at its size, the first five after
    // the configuration not shown; the sound plays once switched on.
    void pictureAndSound()
    {
        const int mark = sim.mark();
        const int writes = AirPlay::AudioOutput::writeCount();
        const qint64 dropsBefore = udpReceiveBufferDrops();
        QVERIFY(dropsBefore >= 0);
        // The box starts only once the sound is on: sound that came while
        // the window was still showing itself would be muted, not played.
        QVERIFY(setOnPreview(false));
        window->startPreview(Box, QStringLiteral("127.0.0.1"), false);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Sound on, as the user turns it on with the toolbar.
        QTest::mouseClick(window->findChild<QPushButton *>("btn_toolbar_handle"), Qt::LeftButton);
        QTest::mouseClick(window->findChild<QPushButton *>("btnAudio"), Qt::LeftButton);
        QVERIFY(gPreviewAudioEnabled);
        QVERIFY(!sim.waitEvent({{"service", "command"}, {"event", "preview"}, {"command", "DEDerivoStart"}}, 20000,
                               mark)
                     .isEmpty());
        QVERIFY(setOnPreview(true)); // the stop request ends it
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "mirror_sender"}, {"action", "start"}}).value("ok").toBool());

        QVERIFY(testenv::processEventsUntil([&] { return impl()->decoder()->decodedFrames() >= 45; }, 60000));
        QVERIFY(!sim.waitEvent({{"service", "mirror_sender"}, {"event", "started"}}, 20000, mark).isEmpty());
        QVERIFY(window->findChild<QLabel *>("mLoadingLabel")->isHidden()); // playing
        testenv::processEventsFor(300); // nothing more may come
        QCOMPARE(impl()->decoder()->decodedFrames(), fixture.frames.size());
        QCOMPARE(impl()->lastFrameSize(), fixture.frames.last());
        QCOMPARE(impl()->renderedFrames(), fixture.frames.size() - 5);

        // Every sound frame that reached the PC was played (the datagrams
        // come in order on loopback, and the sound was on before the
        // first). The box sends in real time whatever the PC does: when the
        // machine is so busy that the sound thread is held up for seconds,
        // the system drops what its socket cannot hold, and only the
        // system's count of those (this test has the network namespace to
        // itself) tells them apart from frames the client lost. A frame
        // dropped before others came is played as silence in its place.
        const auto played = [&] { return AirPlay::AudioOutput::writeCount() - writes; };
        const auto dropped = [&] { return int(udpReceiveBufferDrops() - dropsBefore); };
        QVERIFY2(testenv::processEventsUntil([&] { return played() + dropped() >= soundFrames; }, 30000),
                 qPrintable(QStringLiteral("%1 played, %2 dropped by the system, %3 sent")
                                .arg(played())
                                .arg(dropped())
                                .arg(soundFrames)));
        QVERIFY2(played() <= soundFrames && played() > 0,
                 qPrintable(QStringLiteral("%1 played, %2 dropped by the system, %3 sent")
                                .arg(played())
                                .arg(dropped())
                                .arg(soundFrames)));

        // The user stops: the box ends its session (with TEARDOWN 119),
        // which is no news for the window.
        QSignalSpy byServer(window.get(), &desktop_preview_v2::previewStopByServerSignal);
        window->stopPreview();
        const QJsonObject teardown = sim.waitEvent({{"service", "mirror_sender"}, {"event", "teardown"}}, 20000, mark);
        QCOMPARE(teardown.value("type").toInt(), 119);
        QCOMPARE(teardown.value("status").toInt(), 200);
        testenv::processEventsFor(300);
        QCOMPARE(byServer.count(), 0);
        QVERIFY(sim.events({{"service", "mirror_sender"}, {"event", "error"}}, mark).isEmpty());
        QVERIFY(sim.violationsExceptCutPayload(mark).isEmpty());
    }

    // The box stops mirroring by itself while the preview runs.
    void boxEndsTheMirror()
    {
        const int mark = sim.mark();
        window->startPreview(Box, QStringLiteral("127.0.0.1"), false);
        QVERIFY(!sim.waitEvent({{"service", "mirror_sender"}, {"event", "started"}}, 20000, mark).isEmpty());
        QSignalSpy byServer(window.get(), &desktop_preview_v2::previewStopByServerSignal);
        QVERIFY(sim.command({{"cmd", "push"}, {"service", "mirror_sender"}, {"action", "stop"}, {"teardown_type", 119}})
                    .value("ok")
                    .toBool());
        QVERIFY(testenv::processEventsUntil([&] { return byServer.count() == 1; }, 20000));
        QVERIFY(!window->isVisible());
        sim.waitEvent({{"service", "command"}, {"event", "preview"}, {"command", "DEDerivoStop"}}, 20000, mark);
    }
};

QTEST_MAIN(TestPreviewStream)
#include "tst_previewstream.moc"
