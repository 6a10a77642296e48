// The mirroring loop against the receiver simulator's video port, on an X
// server of the test's own: what reaches the receiver decodes in ffprobe,
// rebuilds start again with a codec configuration, the encoder falls back to
// software, and the loop's error codes.

#include "core/socketporttool.h"
#include "encoder/ffencoder.h"
#include "engine/desktop_namager.h"
#include "platform/screen.h"
#include "platform/securedesktop.h"
#include "platform/window.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/videoprobe.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <future>
#include <thread>

using testenv::XPainter;

namespace {

// The secure-desktop blocks for one test: the flag raised, a frame block
// whose count says countBytes and which holds blockBytes bytes in all (its
// pixels written by the test when it needs them); both removed at the end.
class SecureDesktopBlocks {
public:
    SecureDesktopBlocks(qint32 countBytes, int blockBytes)
    {
        const qint32 one = 1;
        plat::SecureDesktopFrames::writeBlock(flagKey(), QByteArray(reinterpret_cast<const char *>(&one), 4));
        QByteArray frame(blockBytes, '\0');
        std::memcpy(frame.data(), &countBytes, 4);
        plat::SecureDesktopFrames::writeBlock(frameKey(), frame);
    }
    ~SecureDesktopBlocks()
    {
        plat::SecureDesktopFrames::removeBlock(flagKey());
        plat::SecureDesktopFrames::removeBlock(frameKey());
    }
    static QString flagKey() { return QStringLiteral("vexora_desktop_uac_visible"); }
    static QString frameKey() { return QStringLiteral("vexora_desktop_uac"); }
};

// The software encoder that fails one encode call (of a whole frame or of
// its changed rows) on purpose.
class FailingEncoder : public FFEncoder {
public:
    explicit FailingEncoder(int failAt, std::atomic<int> *calls) : m_failAt(failAt), m_calls(calls) {}
    int encode(const uchar *frame, uchar *out, int *length, int hint) override
    {
        if (++*m_calls == m_failAt)
            return -7;
        return FFEncoder::encode(frame, out, length, hint);
    }
    int encodeChangedRows(const uchar *frame, int top, int bottom, uchar *out, int *length, int hint) override
    {
        if (++*m_calls == m_failAt)
            return -7;
        return FFEncoder::encodeChangedRows(frame, top, bottom, out, length, hint);
    }

private:
    int m_failAt;
    std::atomic<int> *m_calls;
};

// An encoder whose init always fails.
class BrokenEncoder : public FFEncoder {
public:
    int init(int, int, const void *, int, int, int) override { return -1; }
};

// The simulator's complaints, less the one a stop may cause.
QList<QJsonObject> realViolations(testenv::ReceiverSim &sim, int since = 0)
{
    return sim.violationsExceptCutPayload(since);
}

} // namespace

class TestMirrorLoop : public QObject {
    Q_OBJECT

private:
    testenv::PrivateXvfb xvfb;
    std::unique_ptr<XPainter> painter;
    testenv::ReceiverSim sim;
    QTimer mover;
    int seed = 0;

    // Casts for about ms milliseconds, calling midway half-way; returns the
    // simulator's stream_end event. With pictures > 0 the timed part starts
    // only once the first picture has arrived, and the cast goes on until
    // that many pictures have started a stream (configuration plus key
    // frame): building encoder and grabber takes long on a busy machine, and
    // a fixed time would then end the cast before it really began.
    QJsonObject castFor(desktop_namager &loop, int ms, const std::function<void()> &midway = {}, int pictures = 0)
    {
        const QJsonObject started{{"service", "video"}, {"event", "first_frame"}};
        const int mark = sim.mark();
        loop.startMirror();
        if (pictures > 0)
            sim.waitEvent(started, 30000, mark);
        QTest::qWait(ms / 2);
        if (midway)
            midway();
        if (pictures > 0)
            sim.waitEvents(started, pictures, 30000, mark);
        QTest::qWait(ms - ms / 2);
        loop.stopMirror();
        return sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        START_PRIVATE_DISPLAY(xvfb);
        QStandardPaths::setTestModeEnabled(true);
        QDir::setCurrent(QDir::tempPath()); // no "Vexora.ini" in the working directory
        painter = std::make_unique<XPainter>();
        QVERIFY(painter->isOpen());
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMirrorDataPort(sim.port(QStringLiteral("video")));
        // Something on the screen changes all the time (the duplication
        // grabber waits for changes).
        painter->paintRoot(1);
        connect(&mover, &QTimer::timeout, this, [this] {
            ++seed;
            painter->fillRootRect(QRect((seed * 37) % 1800, (seed * 23) % 1000, 120, 80), quint32(seed * 0x102030));
        });
        mover.start(20);
    }

    void cleanupTestCase()
    {
        mover.stop();
        sim.stop();
        painter.reset();
        plat::closeThreadConnection();
    }

    void frameRateComesFromTheWorkingDirectory_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("fps");
        QTest::newRow("missing file") << QByteArray() << 25;
        QTest::newRow("missing key") << QByteArray("[Video]\nother=3\n") << 25;
        QTest::newRow("zero") << QByteArray("[Video]\nfps=0\n") << 25;
        QTest::newRow("negative") << QByteArray("[Video]\nfps=-4\n") << 25;
        QTest::newRow("15") << QByteArray("[Video]\nfps=15\n") << 15;
    }
    void frameRateComesFromTheWorkingDirectory()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, fps);
        QTemporaryDir dir;
        const QString saved = QDir::currentPath();
        QDir::setCurrent(dir.path());
        if (!ini.isEmpty()) {
            QFile f(QStringLiteral("Vexora.ini"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(ini);
        }
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        QDir::setCurrent(saved);
        QCOMPARE(loop.frameRate(), fps);
        // The receiver's rate replaces it; nonsense is ignored.
        loop.setCastingParam(1280, 720, 0);
        QCOMPARE(loop.frameRate(), fps);
        loop.setCastingParam(1280, 720, 30);
        QCOMPARE(loop.frameRate(), 30);
    }

    void castOfAMovingScreenDecodes()
    {
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        loop.setCastingParam(1920, 1080, 20);
        loop.setShareWindow(0);
        QElapsedTimer clock;
        clock.start();
        // Half-way the receiver asks for a smaller picture: a rebuild, which
        // starts again with a codec configuration and a key frame.
        const QJsonObject end = castFor(loop, 3000, [&] { loop.setCastingParam(1280, 720, 20); }, 2);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(!end.isEmpty(), "the video stream did not end");
        QCOMPARE(loop.errorCode(), 0);
        QVERIFY(loop.isConnected());
        QVERIFY(loop.isWindowVisible());
        const QList<QJsonObject> violations = realViolations(sim);
        QVERIFY2(violations.isEmpty(), qPrintable(QJsonDocument(violations.value(0)).toJson()));
        QCOMPARE(end.value("configs").toInt(), 2);

        const testenv::ProbedVideo video = testenv::probeH264(end.value("file").toString());
        QVERIFY2(video.ok && video.error.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.frames.size(), end.value("frames").toInt());
        // One frame per 50 ms interval at most. Building encoder and grabber
        // takes a good part of a second on a busy machine, twice here, so
        // only a loose lower bound.
        const int intervals = int(elapsed / 50);
        QVERIFY2(video.frames.size() <= intervals + 1 && video.frames.size() >= intervals / 10,
                 qPrintable(QStringLiteral("%1 frames in %2 ms").arg(video.frames.size()).arg(elapsed)));
        QCOMPARE(video.frames.first(), QSize(1920, 1080));
        QCOMPARE(video.frames.last(), QSize(1280, 720));
        const int big = int(std::count(video.frames.begin(), video.frames.end(), QSize(1920, 1080)));
        const int small = int(std::count(video.frames.begin(), video.frames.end(), QSize(1280, 720)));
        QCOMPARE(big + small, video.frames.size());
    }

    void encoderChoice_data()
    {
        QTest::addColumn<bool>("hardwareAvailable");
        QTest::addColumn<int>("hardwareInit");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("keepsHardware");
        QTest::addColumn<QStringList>("logs");
        QTest::newRow("no Quick Sync") << false << 0 << false << false
                                       << QStringList{"other Encoder", "Use FFEncoder"};
        QTest::newRow("Quick Sync works") << true << 0 << false << true << QStringList{"useHWEncoder"};
        QTest::newRow("Quick Sync init fails") << true << -3 << false << false
                                               << QStringList{"useHWEncoder", "Use FFEncoder"};
        QTest::newRow("software forced") << true << 0 << true << false << QStringList{"useFFEncoder", "Use FFEncoder"};
    }
    void encoderChoice()
    {
        QFETCH(bool, hardwareAvailable);
        QFETCH(int, hardwareInit);
        QFETCH(bool, force);
        QFETCH(bool, keepsHardware);
        QFETCH(QStringList, logs);

        // A stand-in hardware encoder: the software one with a chosen init result.
        struct Hardware : FFEncoder {
            int result = 0;
            int init(int w, int h, const void *r, int f, int a, int b) override
            {
                return result != 0 ? result : FFEncoder::init(w, h, r, f, a, b);
            }
        };
        ScreenEncoderFactory factory = ScreenEncoderFactory::standard();
        factory.hardwareAvailable = [&] { return hardwareAvailable; };
        factory.createHardware = [&] {
            auto e = std::make_unique<Hardware>();
            e->result = hardwareInit;
            return std::unique_ptr<IScreenEncoder>(std::move(e));
        };
        testenv::LogCapture log;
        int result = 1;
        std::unique_ptr<IScreenEncoder> encoder
            = desktop_namager::chooseEncoder(factory, force, 640, 480, 20, 1920, 1080, &result);
        QCOMPARE(result, 0);
        QVERIFY(encoder);
        QCOMPARE(dynamic_cast<Hardware *>(encoder.get()) != nullptr, keepsHardware);
        QCOMPARE(encoder->dstWidth(), 640);
        for (const QString &text : logs)
            QVERIFY2(!log.linesWith({text}).isEmpty(), qPrintable(log.lines().join('\n')));
        encoder->close();
    }

    void encodeFailureSwitchesToTheSoftwareEncoder()
    {
        std::atomic<int> calls{0};
        bool hardwareUsable = true;
        ScreenEncoderFactory factory = ScreenEncoderFactory::standard();
        factory.hardwareAvailable = [&] { return hardwareUsable; };
        factory.createHardware = [&] { return std::unique_ptr<IScreenEncoder>(new FailingEncoder(4, &calls)); };
        testenv::LogCapture log;
        desktop_namager loop(QStringLiteral("127.0.0.2"), MirrorTiming(), factory);
        loop.setCastingParam(640, 360, 20);
        const QJsonObject end = castFor(loop, 1500, {}, 2);
        QVERIFY(!end.isEmpty());
        QCOMPARE(loop.errorCode(), 0);
        const QList<QJsonObject> violations = realViolations(sim);
        QVERIFY2(violations.isEmpty(), qPrintable(QJsonDocument(violations.value(0)).toJson()));
        // The failed frame rebuilds once, with the software encoder for good.
        QCOMPARE(end.value("configs").toInt(), 2);
        QCOMPARE(calls.load(), 4);
        QVERIFY(end.value("frames").toInt() > 5);
        QCOMPARE(log.linesWith({QStringLiteral("Encoder error")}).size(), 1);
        QCOMPARE(log.linesWith({QStringLiteral("useFFEncoder")}).size(), 1);
    }

    void noEncoderEndsTheLoopWithoutSending()
    {
        ScreenEncoderFactory factory = ScreenEncoderFactory::standard();
        factory.hardwareAvailable = [] { return false; };
        factory.createSoftware = [] { return std::unique_ptr<IScreenEncoder>(new BrokenEncoder); };
        desktop_namager loop(QStringLiteral("127.0.0.2"), MirrorTiming(), factory);
        const QJsonObject end = castFor(loop, 300);
        QCOMPARE(loop.errorCode(), int(desktop_namager::ErrorSendFailed));
        QCOMPARE(end.value("packets").toInt(), 0);
        QVERIFY(!loop.isConnected());
    }

    void refusedDataPortGives260()
    {
        QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "video"}}).value("ok").toBool());
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        loop.startMirror();
        int error = 0;
        QVERIFY(testenv::processEventsUntil([&] { return (error = loop.errorCode()) != 0; }, 20000));
        QCOMPARE(error, int(desktop_namager::ErrorNoDataConnection));
        loop.stopMirror();
        QVERIFY(sim.command({{"cmd", "start_service"}, {"service", "video"}}).value("ok").toBool());
    }

    // Without a receiver the loop ends by itself about 40 ms after it
    // starts; a stop from another thread at any moment around that end must
    // return (a stop raised just after the loop cleared it was never
    // answered). A watchdog turns a hang into a failure.
    void stopRacesTheLoopsOwnEnd()
    {
        QVERIFY(sim.command({{"cmd", "stop_service"}, {"service", "video"}}).value("ok").toBool());
        auto rounds = [] {
            for (int i = 0; i < 30; ++i) {
                desktop_namager loop(QStringLiteral("127.0.0.2"));
                loop.startMirror();
                std::thread stopper([&loop, i] {
                    std::this_thread::sleep_for(std::chrono::microseconds(30000 + i * 700));
                    loop.stopMirror();
                });
                stopper.join();
                loop.stopMirror();
            }
        };
        std::future<void> done = std::async(std::launch::async, rounds);
        if (done.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
            qFatal("a stop of the mirroring loop never returned");
        QVERIFY(sim.command({{"cmd", "start_service"}, {"service", "video"}}).value("ok").toBool());
    }

    void sharedWindowIsFollowedUntilClosed()
    {
        const quint64 window = painter->createSolidWindow(QRect(100, 80, 320, 240), 0x2040c0);
        painter->sync();
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        loop.setCastingParam(1920, 1080, 20);
        loop.setShareWindow(window);
        const int mark = sim.mark();
        loop.startMirror();
        // A newly shared window is held back for 8 passes (400 ms here).
        QVERIFY(!loop.isWindowVisible());
        QVERIFY(sim.events({{"service", "video"}, {"event", "first_frame"}}, mark).isEmpty());
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QVERIFY(loop.isWindowVisible());
        QTest::qWait(300);
        painter->destroyWindow(window);
        painter->sync();
        int error = 0;
        QVERIFY(testenv::processEventsUntil([&] { return (error = loop.errorCode()) != 0; }, 20000));
        QCOMPARE(error, int(desktop_namager::ErrorWindowClosed));
        loop.stopMirror();
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        QVERIFY(realViolations(sim, mark).isEmpty());
        const testenv::ProbedVideo video = testenv::probeH264(end.value("file").toString());
        QVERIFY2(video.ok && !video.frames.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.frames.first(), QSize(320, 240));
    }

    void secureDesktopFrameReplacesTheCapture()
    {
        const QSize screen = painter->screenSize();
        const int bytes = screen.width() * screen.height() * 4;
        const SecureDesktopBlocks blocks(bytes, 4 + bytes);
        QByteArray frame(4 + bytes, Qt::Uninitialized);
        std::memcpy(frame.data(), &bytes, 4);
        auto *pixels = reinterpret_cast<quint32 *>(frame.data()) + 1;
        std::fill(pixels, pixels + bytes / 4, 0xff00c000u); // green, BGRA in memory
        QVERIFY(plat::SecureDesktopFrames::writeBlock(SecureDesktopBlocks::frameKey(), frame));
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        loop.setCastingParam(1920, 1080, 20);
        const int mark = sim.mark();
        loop.startMirror();
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        QTest::qWait(300);
        loop.stopMirror();
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        QVERIFY(!end.isEmpty());
        QVERIFY(end.value("frames").toInt() > 0);
        const QImage last = testenv::lastH264Frame(end.value("file").toString());
        QVERIFY(!last.isNull());
        const QColor c = last.pixelColor(last.width() / 2, last.height() / 2);
        QVERIFY2(c.green() > 160 && c.red() < 40 && c.blue() < 40, qPrintable(c.name()));
    }

    void secureDesktopBlockShorterThanItsCountIsNotRead()
    {
        // The count claims a whole screen but the block holds 64 bytes: no
        // frame is taken from it (and nothing past it is read), so nothing is sent.
        const QSize screen = painter->screenSize();
        const int bytes = screen.width() * screen.height() * 4;
        const SecureDesktopBlocks blocks(bytes, 64);
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        const QJsonObject end = castFor(loop, 500);
        QVERIFY(!end.isEmpty());
        QCOMPARE(end.value("frames").toInt(), 0);
        QCOMPARE(loop.errorCode(), 0);
    }

    void aStillScreenIsRepeatedAndAChangeShowsAtOnce()
    {
        // A still screen: a page with a few blocks, nothing moving.
        mover.stop();
        painter->fillRoot(0xf4f1ea);
        painter->fillRootRect(QRect(100, 100, 900, 120), 0x1f3a5f);
        painter->fillRootRect(QRect(1200, 500, 500, 400), 0x6a9fd8);
        painter->sync();
        const QJsonObject logPackets{{"cmd", "set"}, {"path", "video.log_packets"}, {"value", true}};
        QVERIFY(sim.command(logPackets).value("ok").toBool());
        desktop_namager loop(QStringLiteral("127.0.0.2"));
        loop.setCastingParam(1920, 1080, 20);
        const int mark = sim.mark();
        loop.startMirror();

        // Once x264 has settled on it, the screen goes on as repeats of a few
        // dozen bytes (x264's own skipped pictures take a few hundred).
        const QJsonObject framePackets{{"service", "video"}, {"event", "packet"}, {"type", 257}};
        auto repeats = [&] {
            int n = 0;
            for (const QJsonObject &p : sim.events(framePackets, mark))
                n += p.value("length").toInt() < 100;
            return n;
        };
        QVERIFY2(testenv::processEventsUntil([&] { return repeats() >= 3; }, 30000), "no repeats of the still screen");

        // A change reaches the receiver in the next picture grabbed: the one
        // after the last that arrived, or, if one was on its way, the one after that.
        sim.mark();
        int lastIndex = 0;
        for (const QJsonObject &p : sim.events(framePackets, mark))
            lastIndex = qMax(lastIndex, p.value("index").toInt());
        painter->fillRootRect(QRect(600, 300, 400, 300), 0xe02020);
        painter->sync();
        QVERIFY(testenv::processEventsUntil(
            [&] { return sim.events(framePackets, mark).last().value("index").toInt() >= lastIndex + 4; }, 30000));
        loop.stopMirror();
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "video.log_packets"}, {"value", false}}).value("ok").toBool());
        mover.start(20);
        QVERIFY(realViolations(sim, mark).isEmpty());
        QCOMPARE(end.value("configs").toInt(), 1);

        // Every packet decodes; the centre of the new block, frame by frame
        // (packet index n is frame n - 1, after the one configuration).
        const QString file = end.value("file").toString();
        const testenv::ProbedVideo video = testenv::probeH264(file);
        QVERIFY2(video.ok && video.error.isEmpty(), qPrintable(video.error));
        QCOMPARE(video.frames.size(), end.value("frames").toInt());
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "h264", "-i", file, "-vf", "crop=8:8:796:446",
                                                "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
        QVERIFY(ffmpeg.waitForFinished(60000));
        const QByteArray centres = ffmpeg.readAllStandardOutput();
        QCOMPARE(centres.size(), video.frames.size() * 8 * 8 * 3);
        auto isRed = [&](int frame) {
            const auto *p = reinterpret_cast<const uchar *>(centres.constData()) + frame * 8 * 8 * 3 + (4 * 8 + 4) * 3;
            return p[0] > 180 && p[1] < 80 && p[2] < 80;
        };
        int firstRed = -1;
        for (int f = 0; f < video.frames.size(); ++f) {
            if (firstRed < 0 && isRed(f))
                firstRed = f;
            QVERIFY2(firstRed < 0 || isRed(f), qPrintable(QStringLiteral("frame %1 lost the change").arg(f)));
        }
        const int lastFrameBefore = lastIndex - 1;
        QVERIFY2(firstRed > lastFrameBefore && firstRed <= lastFrameBefore + 2,
                 qPrintable(QStringLiteral("the change shows first in frame %1, the last frame before it was %2")
                                .arg(firstRed)
                                .arg(lastFrameBefore)));
    }
};

QTEST_GUILESS_MAIN(TestMirrorLoop)
#include "tst_mirrorloop.moc"
