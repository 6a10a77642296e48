// End to end without a receiver box: this program's own casting session
// casts a private X server's screen and the sound of its default sink to
// its own embedded receiver on 127.0.0.1, and the mirrored preview shows
// it. The picture reaches "playing" with the colours painted on the
// screen, a 1 kHz tone played into the cast's sink comes out of the
// preview's own playback sink at 1 kHz (never the sink the cast records),
// and stopping the cast closes the receiver's connections; closing the
// preview leaves it idle.

#include "airplay/mirrorreceiver.h"
#include "core/datafolder.h"
#include "engine/desktop_rtsp.h"
#include "platform/audio.h"
#include "platform/screen.h"
#include "preview/airplaysoundbridge.h"
#include "preview/audiocallbacks.h"
#include "preview/audiooutput.h"
#include "preview/desktop_preview_v2.h"
#include "preview/videoframeview.h"
#include "preview/videopreview.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/privatepulse.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"
#include "tone.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

const QRect Marked(600, 300, 640, 400); // painted green on a blue screen
constexpr quint32 Blue = 0x2040c0;
constexpr quint32 Green = 0x20c040;

// Established TCP connections of this network namespace whose local port
// is one of `ports`.
int establishedOn(std::initializer_list<quint16> ports)
{
    int count = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f{QString::fromLatin1(table)};
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine();
        while (!f.atEnd()) {
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() < 4 || fields.at(3) != "01")
                continue;
            const quint16 port = quint16(fields.at(1).split(':').last().toUInt(nullptr, 16));
            for (quint16 p : ports)
                count += port == p;
        }
    }
    return count;
}

bool near(QRgb pixel, quint32 rgb)
{
    return qAbs(qRed(pixel) - int(rgb >> 16 & 0xff)) < 24 && qAbs(qGreen(pixel) - int(rgb >> 8 & 0xff)) < 24
        && qAbs(qBlue(pixel) - int(rgb & 0xff)) < 24;
}

} // namespace

class TestSelfCast : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder data;
    testenv::PrivateXvfb xvfb;
    testenv::PrivatePulse pulse;
    std::unique_ptr<testenv::XPainter> painter;

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(data.install());
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);
        // The preview window stays on the test's display; the cast records
        // a screen of its own, so the preview never shows itself.
        START_PRIVATE_DISPLAY(xvfb);
        QString why;
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QVERIFY(pulse.keepAwake(QStringLiteral("speakers")));
        QVERIFY(pulse.addNullSink(QStringLiteral("preview"), QStringLiteral("Preview")) >= 0);
        QVERIFY(pulse.keepAwake(QStringLiteral("preview")));
        AirPlay::AudioOutput::setPreferredDevice(QStringLiteral("preview"));
        painter = std::make_unique<testenv::XPainter>();
        QVERIFY(painter->isOpen());
        painter->fillRoot(Blue);
        painter->fillRootRect(Marked, Green);
        QVERIFY(painter->movePointer(QPoint(5, 5)));
        painter->sync();
    }

    void cleanupTestCase()
    {
        painter.reset();
        plat::closeThreadConnection();
        AirPlay::AudioOutput::setPreferredDevice(QString());
    }

    void castToOurselves()
    {
        QList<int> statuses; // outlives the window, which reports its stop as it goes
        desktop_preview_v2 preview;
        connect(preview.videoPreview(), &VideoPreview::VideoLoadingStatus, this, [&](int s) { statuses << s; });
        auto receiver = MirrorReceiver::shared();
        QCOMPARE(receiver->rtspPort(), quint16(51040));
        QCOMPARE(receiver->streamPort(), quint16(51030));
        preview.startPreview(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"), false);
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTest::mouseClick(preview.findChild<QPushButton *>("btn_toolbar_handle"), Qt::LeftButton);
        QTest::mouseClick(preview.findChild<QPushButton *>("btnAudio"), Qt::LeftButton);
        QVERIFY(gPreviewAudioEnabled);

        QList<int> sessionStatuses;
        auto session = std::make_unique<desktop_rtsp>("127.0.0.1", 0, true);
        connect(session.get(), &desktop_rtsp::notifyStatus, this, [&](int s) { sessionStatuses << s; });
        session->startRTSP();
        QVERIFY(testenv::processEventsUntil([&] { return sessionStatuses.contains(0); }, 20000));

        // Playing, with the screen's colours where they were painted.
        QVERIFY(testenv::processEventsUntil([&] { return statuses.contains(2); }, 20000));
        QVERIFY(preview.findChild<QLabel *>("mLoadingLabel")->isHidden());
        QVERIFY(!statuses.contains(0));
        VideoFrameView *view = preview.videoPreview()->view();
        const auto at = [&](QPoint screen) {
            const QImage image = view->currentFrame();
            return image.pixel(screen.x() * image.width() / 1920, screen.y() * image.height() / 1080);
        };
        QVERIFY(testenv::processEventsUntil(
            [&] {
                return !view->currentFrame().isNull() && near(at(Marked.center()), Green)
                    && near(at(QPoint(200, 900)), Blue);
            },
            20000));
        testenv::keepScreenshot(preview.grab().toImage(), QStringLiteral("preview_selfcast"));

        // A tone into the sink the cast records, out of the preview's own
        // sink: recorded there until half a second of it has come through
        // in one piece (the cast's sender may pause on a busy machine).
        const QString wav = QDir(data.path()).filePath(QStringLiteral("tone.wav"));
        QVERIFY(testenv::PrivatePulse::writeToneWav(wav, 1000, 30));
        std::unique_ptr<QProcess> player = pulse.play(wav, QStringLiteral("speakers"));
        QVERIFY(player);
        QByteArray pcm;
        std::atomic<bool> captured{false};
        plat::audio::LoopbackCapture capture;
        std::thread recorder([&] {
            plat::audio::SampleSpec spec;
            if (capture.open(QStringLiteral("preview"), &spec) && spec.channels == 2 && spec.rate == 44100) {
                std::vector<float> buffer(441 * 2);
                int loudRun = 0; // samples in loud 10 ms windows in a row
                while (loudRun < 44100 / 2) {
                    const qint64 n = capture.read(reinterpret_cast<char *>(buffer.data()), qint64(buffer.size() * 4));
                    if (n <= 0)
                        break;
                    float peak = 0;
                    for (qint64 i = 0; i < n / 4; ++i) {
                        const qint16 v = qint16(qBound(-32767.0f, buffer[size_t(i)] * 32767.0f, 32767.0f));
                        pcm.append(reinterpret_cast<const char *>(&v), 2);
                        peak = std::max(peak, std::fabs(buffer[size_t(i)]));
                    }
                    loudRun = peak > 0.1f ? loudRun + int(n / 8) : 0;
                }
            }
            captured = true;
        });
        const bool gotTone = testenv::processEventsUntil([&] { return bool(captured); }, 60000);
        capture.interrupt();
        recorder.join();
        player->kill();
        player->waitForFinished(10000);
        QVERIFY2(gotTone, "no half second of tone in the preview's sink within a minute");
        const MeasuredTone tone = measureTone(leftChannel(pcm));
        QVERIFY2(tone.samples >= 44100 / 2 - 441 * 2, qPrintable(QStringLiteral("%1 samples of tone").arg(tone.samples)));
        QVERIFY2(qAbs(tone.frequency - 1000) < 10, qPrintable(QString::number(tone.frequency)));

        // Stop: the receiver's connections close and its sound session ends.
        QVERIFY(establishedOn({51040, 51030}) >= 2);
        std::shared_ptr<AirPlaySoundBridge> bridge = AirPlaySoundBridge::attach(receiver);
        session->stopRTSP();
        session.reset();
        QVERIFY(testenv::processEventsUntil([&] { return establishedOn({51040, 51030}) == 0; }, 20000));
        QVERIFY(testenv::processEventsUntil([&] { return bridge->callbacks()->sessionCount() == 0; }, 20000));

        // The user closes the preview: idle.
        statuses.clear();
        preview.close();
        QVERIFY(!preview.isVisible());
        QVERIFY(!preview.eventHelper());
        QCOMPARE(statuses, QList<int>{3});
    }
};

QTEST_MAIN(TestSelfCast)
#include "tst_selfcast.moc"
