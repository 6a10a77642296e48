// The sound sender against the receiver simulator's sound port and a
// PulseAudio of the test's own: a tone played on the computer arrives as
// AAC-ELD that libavcodec decodes back to the tone; volume, "sound_enable",
// the virtual audio cable and the user's mute.

#include "core/datafolder.h"
#include "engine/aaceldencoder.h"
#include "engine/audiorecorder.h"
#include "engine/desktop_audio.h"
#include "platform/audio.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

namespace {

// What libavcodec's own AAC decoder makes of the frames the simulator
// stored: the left channel at 44100 Hz.
struct DecodedSound {
    QString error;
    int frames = 0;
    std::vector<float> left;
};

DecodedSound decodeEld(const QString &file, int skipFrames = 0)
{
    DecodedSound result;
    QFile data(file), lengths(file + QStringLiteral(".lengths"));
    if (!data.open(QIODevice::ReadOnly) || !lengths.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("no sound file ") + file;
        return result;
    }
    const QByteArray bytes = data.readAll();
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    const QByteArray asc = QByteArray::fromHex("f8e85000");
    ctx->extradata = static_cast<uint8_t *>(av_mallocz(size_t(asc.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
    memcpy(ctx->extradata, asc.constData(), size_t(asc.size()));
    ctx->extradata_size = asc.size();
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        result.error = QStringLiteral("the aac decoder does not open");
    } else {
        int offset = 0;
        for (const QByteArray &line : lengths.readAll().split('\n')) {
            const int length = line.trimmed().toInt();
            if (length <= 0)
                continue;
            if (offset + length > bytes.size()) {
                result.error = QStringLiteral("lengths beyond the file");
                break;
            }
            if (skipFrames > 0) {
                --skipFrames;
                offset += length;
                continue;
            }
            av_new_packet(packet, length);
            memcpy(packet->data, bytes.constData() + offset, size_t(length));
            offset += length;
            ++result.frames;
            if (avcodec_send_packet(ctx, packet) < 0) {
                result.error = QStringLiteral("frame %1 does not decode").arg(result.frames);
                av_packet_unref(packet);
                break;
            }
            av_packet_unref(packet);
            while (avcodec_receive_frame(ctx, frame) == 0) {
                // (This decoder leaves the rate of an ELD stream unset; the
                // frame length of 480 tells the configuration was taken.)
                if (frame->ch_layout.nb_channels != 2
                    || frame->format != AV_SAMPLE_FMT_FLTP || frame->nb_samples != 480)
                    result.error = QStringLiteral("unexpected decoded format: %1 channels, format %2, %3 samples")
                                       .arg(frame->ch_layout.nb_channels)
                                       .arg(frame->format)
                                       .arg(frame->nb_samples);
                const float *l = reinterpret_cast<const float *>(frame->data[0]);
                result.left.insert(result.left.end(), l, l + frame->nb_samples);
            }
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    return result;
}

// The strongest frequency (Goertzel power, 100-5000 Hz in 2 Hz steps) and
// the amplitude (95th percentile of the magnitudes) of the loud stretch of
// sound: between the first and the last sample above a tenth of the peak,
// less 50 ms at each end. Both are indifferent to a short gap in the tone,
// which a busy machine's player may cause.
struct Tone {
    double frequency = 0;
    double amplitude = 0;
};
Tone measureTone(const std::vector<float> &s)
{
    Tone t;
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::fabs(v));
    if (peak <= 0)
        return t;
    size_t first = 0, last = s.size();
    while (first < s.size() && std::fabs(s[first]) < peak / 10)
        ++first;
    while (last > first && std::fabs(s[last - 1]) < peak / 10)
        --last;
    first += 2205;
    last = last > 2205 ? last - 2205 : 0;
    if (last <= first + 4410)
        return t;
    last = std::min(last, first + 44100); // a second is plenty
    double best = 0;
    for (int f = 100; f <= 5000; f += 2) {
        const double coeff = 2 * std::cos(2 * M_PI * f / 44100.0);
        double s1 = 0, s2 = 0;
        for (size_t i = first; i < last; ++i) {
            const double s0 = s[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > best) {
            best = power;
            t.frequency = f;
        }
    }
    std::vector<float> magnitudes;
    for (size_t i = first; i < last; ++i)
        magnitudes.push_back(std::fabs(s[i]));
    std::nth_element(magnitudes.begin(), magnitudes.begin() + std::ptrdiff_t(magnitudes.size() * 95 / 100),
                     magnitudes.end());
    t.amplitude = magnitudes[magnitudes.size() * 95 / 100];
    return t;
}

double rmsOf(const std::vector<float> &s)
{
    double sum = 0;
    for (float v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

void writeIni(const QString &path, const QString &key, const QVariant &value)
{
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
}

} // namespace

class TestSoundSender : public QObject {
    Q_OBJECT

private:
    testenv::PrivatePulse pulse;
    testenv::ReceiverSim sim;
    QTemporaryDir dir;
    QString tone;

    int mark = 0;         // the simulator's log position at the start of the test function
    int framesBefore = 0; // sound datagrams it had received by then

    // The simulator keeps one sound stream (and file) until an audio SETUP,
    // which these tests (without a session) never send: each test function
    // looks at what arrived after its start.
    bool waitForSound(int timeoutMs = 20000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (datagrams() > framesBefore)
                return true;
            QTest::qWait(20);
        }
        return false;
    }
    // Waits at least ms and then on until the simulator has counted the
    // given number of sound datagrams (for at most 10 s more).
    void playFor(int ms, int datagramCount)
    {
        QTest::qWait(ms);
        QElapsedTimer clock;
        clock.start();
        while (datagrams() < datagramCount && clock.elapsed() < 10000)
            QTest::qWait(20);
    }
    QString soundFile()
    {
        return sim.events({{"service", "audio"}, {"event", "stream_start"}}).value(0).value("file").toString();
    }
    DecodedSound decodeNew() { return decodeEld(soundFile(), framesBefore); }

    std::unique_ptr<desktop_audio> makeSender()
    {
        return std::make_unique<desktop_audio>(QStringLiteral("127.0.0.2"), sim.port(QStringLiteral("audio")),
                                               AudioTiming{1000, 5});
    }

    // Captures with a sender; once sound flows (an idle null sink first
    // delivers a block of up to 2 s), plays the tone on `sink` for ms
    // milliseconds. Returns the simulator's stream file (empty when nothing
    // arrived).
    QString castTone(const QString &sink, int ms, const std::function<void()> &midway = {})
    {
        auto sender = makeSender();
        sender->startRecorder();
        const bool flowing = waitForSound();
        auto player = pulse.play(tone, sink);
        if (!flowing || !player) {
            sender->stopRecorder();
            qWarning("no sound stream, or paplay did not start");
            return QString();
        }
        // At least ms of sound, and on a loaded machine until that many
        // frames have really arrived: one frame holds 480 samples at 44.1 kHz.
        const int start = datagrams();
        const int frames = ms * 441 / 4800;
        playFor(ms / 2, start + frames / 2);
        if (midway)
            midway();
        playFor(ms - ms / 2, start + frames);
        sender->stopRecorder();
        player->kill();
        player->waitForFinished();
        sim.sync();
        return soundFile();
    }

    int datagrams()
    {
        return sim.datagrams(QStringLiteral("audio"));
    }

    // The simulator's complaints about this test function's datagrams; the
    // first of each new sender starts at sequence 0 again, which the
    // simulator only expects after an audio SETUP.
    void checkNoViolations()
    {
        QList<QJsonObject> v = sim.violations(mark);
        if (!v.isEmpty() && v.first().value("check").toString() == QLatin1String("sequence")
            && v.first().value("sequence").toInt() == 0)
            v.removeFirst();
        QVERIFY2(v.isEmpty(), qPrintable(QJsonDocument(v.value(0)).toJson()));
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QString why;
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QStandardPaths::setTestModeEnabled(true);
        tone = dir.filePath(QStringLiteral("tone.wav"));
        QVERIFY(testenv::PrivatePulse::writeToneWav(tone, 1000, 4.0, 0.5));
        QVERIFY(pulse.addNullSink(QStringLiteral("surround"), QStringLiteral("Surround"), 6, 48000) >= 0);
        QVERIFY(pulse.addNullSink(QStringLiteral("cable"), QStringLiteral("Virtual Audio Cable")) >= 0);
        for (const char *sink : {"speakers", "surround", "cable"})
            QVERIFY(pulse.keepAwake(QString::fromLatin1(sink)));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
    }

    void init()
    {
        QFile::remove(settingsIniPath());
        QFile::remove(vexoraIniPath());
        writeIni(settingsIniPath(), QStringLiteral("virtual_audio_enable"), 0);
        QVERIFY(plat::audio::setDefaultSink(QStringLiteral("speakers")));
        QTest::qWait(50); // the last datagrams of the previous test function land
        mark = sim.mark();
        framesBefore = datagrams();
    }

    void cleanupTestCase()
    {
        sim.stop();
    }

    void aToneArrivesAsAacEld()
    {
        const QString file = castTone(QStringLiteral("speakers"), 1200);
        QVERIFY(!file.isEmpty());
        checkNoViolations(); // headers, sequence from 0 without gaps, frame sizes
        const DecodedSound sound = decodeNew();
        QVERIFY2(sound.error.isEmpty(), qPrintable(sound.error));
        QVERIFY2(sound.frames > 60, qPrintable(QString::number(sound.frames)));
        const Tone t = measureTone(sound.left);
        QVERIFY2(std::fabs(t.frequency - 1000) <= 4, qPrintable(QString::number(t.frequency)));
        // Played at half of full scale; the full volume setting keeps it.
        QVERIFY2(t.amplitude > 0.42 && t.amplitude < 0.58, qPrintable(QString::number(t.amplitude)));
    }

    void volumeSetting_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("0: silent frames") << 0 << 0.0 << 0.0005;
        QTest::newRow("50: -15 dB") << 50 << 0.5 * 0.150 << 0.5 * 0.210;
    }
    void volumeSetting()
    {
        QFETCH(int, volume);
        QFETCH(double, low);
        QFETCH(double, high);
        writeIni(settingsIniPath(), QStringLiteral("/other/volume"), volume);
        const QString file = castTone(QStringLiteral("speakers"), 1200);
        QVERIFY(!file.isEmpty());
        checkNoViolations();
        const DecodedSound sound = decodeNew();
        QVERIFY2(sound.error.isEmpty(), qPrintable(sound.error));
        QVERIFY(sound.frames > 40);
        const double level = volume == 0 ? rmsOf(sound.left) : measureTone(sound.left).amplitude;
        QVERIFY2(level >= low && level <= high, qPrintable(QString::number(level)));
    }

    void soundOffStopsTheStreamAndOnResumesIt()
    {
        auto sender = makeSender();
        sender->startRecorder();
        QVERIFY(waitForSound());
        writeIni(vexoraIniPath(), QStringLiteral("sound_enable"), 0);
        // Quiet for 400 ms, at about 90 datagrams a second.
        const int during = testenv::waitUntilQuiet([this] { return datagrams(); }, 400);
        QVERIFY2(during > 0, qPrintable(QString::number(during)));
        writeIni(vexoraIniPath(), QStringLiteral("sound_enable"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(datagrams() > during + 10, 20000);
        sender->stopRecorder();
        checkNoViolations(); // the sequence goes on where it stopped
    }

    void virtualCableCarriesTheSoundAndTheSpeakersAreMuted()
    {
        writeIni(settingsIniPath(), QStringLiteral("virtual_audio_enable"), 1);
        auto sender = makeSender();
        sender->startRecorder();
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::defaultSink(), QStringLiteral("cable"), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(true), 20000);
        QCOMPARE(plat::audio::sinkMute(QStringLiteral("cable")), std::optional<bool>(false));
        QCOMPARE(QSettings(settingsIniPath(), QSettings::IniFormat).value("muted_by_us").toString(),
                 QStringLiteral("speakers"));
        // What plays on the cable (now the default) reaches the receiver.
        QVERIFY(waitForSound());
        auto player = pulse.play(tone, QStringLiteral("cable"));
        QVERIFY(player);
        QTest::qWait(1200);
        // Sound off: the speakers play again.
        writeIni(vexoraIniPath(), QStringLiteral("sound_enable"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(false), 20000);
        writeIni(vexoraIniPath(), QStringLiteral("sound_enable"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(true), 20000);
        sender->stopRecorder();
        player->kill();
        player->waitForFinished();
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
        QCOMPARE(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(false));
        QVERIFY(!QSettings(settingsIniPath(), QSettings::IniFormat).contains("muted_by_us"));

        sim.sync();
        const DecodedSound sound = decodeNew();
        QVERIFY2(sound.error.isEmpty(), qPrintable(sound.error));
        const Tone t = measureTone(sound.left);
        QVERIFY2(std::fabs(t.frequency - 1000) <= 4, qPrintable(QString::number(t.frequency)));
    }

    void withTheCableSettingOffNothingIsSwitchedOrMuted()
    {
        writeIni(settingsIniPath(), QStringLiteral("virtual_audio_enable"), 0);
        auto sender = makeSender();
        sender->startRecorder();
        QVERIFY(waitForSound());
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
        QCOMPARE(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(false));
        sender->stopRecorder();
        QCOMPARE(plat::audio::defaultSink(), QStringLiteral("speakers"));
    }

    void aMuteLeftByACrashIsLifted()
    {
        QVERIFY(plat::audio::setSinkMute(QStringLiteral("speakers"), true));
        writeIni(settingsIniPath(), QStringLiteral("muted_by_us"), QStringLiteral("speakers"));
        AudioRecorder::undoLeftoverMute();
        QCOMPARE(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(false));
        QVERIFY(!QSettings(settingsIniPath(), QSettings::IniFormat).contains("muted_by_us"));
        // A mute the user made is never touched.
        QVERIFY(plat::audio::setSinkMute(QStringLiteral("speakers"), true));
        AudioRecorder::undoLeftoverMute();
        QCOMPARE(plat::audio::sinkMute(QStringLiteral("speakers")), std::optional<bool>(true));
        QVERIFY(plat::audio::setSinkMute(QStringLiteral("speakers"), false));
    }

    void sixChannelDeviceGivesItsFrontPair()
    {
        QVERIFY(plat::audio::setDefaultSink(QStringLiteral("surround")));
        const QString file = castTone(QStringLiteral("surround"), 1200);
        QVERIFY(plat::audio::setDefaultSink(QStringLiteral("speakers")));
        QVERIFY(!file.isEmpty());
        checkNoViolations();
        const DecodedSound sound = decodeNew();
        QVERIFY2(sound.error.isEmpty(), qPrintable(sound.error));
        const Tone t = measureTone(sound.left);
        QVERIFY2(std::fabs(t.frequency - 1000) <= 4, qPrintable(QString::number(t.frequency)));
    }

    void pauseDropsTheSound()
    {
        auto sender = makeSender();
        sender->startRecorder();
        QVERIFY(waitForSound());
        sender->pauseRecorder();
        const int before = testenv::waitUntilQuiet([this] { return datagrams(); }, 300);
        QVERIFY(before > 0);
        sender->resumeRecorder();
        QTRY_VERIFY_WITH_TIMEOUT(datagrams() > before, 20000);
        sender->stopRecorder();
    }
};

QTEST_GUILESS_MAIN(TestSoundSender)
#include "tst_soundsender.moc"
