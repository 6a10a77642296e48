// The sound path of the preview: the reorder buffer (order, gaps, repeats,
// restarts, flushes), the AAC-ELD decoder against this program's own
// encoder, the playback buffering against a PulseAudio null sink, and the
// process-wide switch that keeps the receiver's sound off the PC.

#include "airplay/aaceld_decoder.h"
#include "airplay/mirrorreceiver.h"
#include "airplay/rtp_sound_buffer.h"
#include "engine/aaceldencoder.h"
#include "preview/airplaysoundbridge.h"
#include "preview/audiocallbacks.h"
#include "preview/audiooutput.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatepulse.h"
#include "tests/support/testenv.h"
#include "tone.h"

#include <QAudioOutput>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <thread>

namespace {

QByteArray datagram(quint16 seq, const QByteArray &payload)
{
    QByteArray d(12, '\0');
    d[0] = char(0x80);
    d[1] = char(0x60);
    d[2] = char(seq >> 8);
    d[3] = char(seq & 0xff);
    return d + payload;
}

// Decodes a payload into a frame filled with its first byte, so outputs
// can be told apart; counts its calls.
class MarkerDecoder : public rtp_sound_decoder {
public:
    explicit MarkerDecoder(int *calls) : m_calls(calls) {}
    size_t decode(const uint8_t *payload, size_t size, uint8_t *pcm, size_t capacity) override
    {
        ++*m_calls;
        if (size == 0 || capacity < 1920)
            return 0;
        memset(pcm, payload[0], 1920);
        return 1920;
    }

private:
    int *m_calls;
};

// One stereo second of a 1 kHz sine at half scale, encoded as this
// program's sound sender encodes it.
QList<QByteArray> encodedTone(QByteArray *config)
{
    AacEldEncoder encoder;
    if (!encoder.open())
        return {};
    *config = encoder.audioSpecificConfig();
    std::vector<float> samples(44100 * 2);
    for (int i = 0; i < 44100; ++i)
        samples[size_t(2 * i)] = samples[size_t(2 * i + 1)] = float(0.5 * std::sin(2 * M_PI * 1000 * i / 44100.0));
    QList<QByteArray> units;
    encoder.encodeChunk(samples.data(), 44100, 44100, 2, [] { return 100; },
                        [&](const uchar *unit, int length) {
                            units << QByteArray(reinterpret_cast<const char *>(unit), length);
                        });
    return units;
}

raop_audio_format eldFormat()
{
    raop_audio_format f = {};
    f.bits = 16;
    f.channels = 2;
    f.sample_rate = 44100;
    f.codec = 2;
    return f;
}

} // namespace

class TestSoundPath : public QObject {
    Q_OBJECT

    testenv::PrivatePulse pulse;
    bool pulseRunning = false;

    void requirePulse()
    {
        if (!pulseRunning)
            QSKIP("no PulseAudio for this test");
    }

private slots:
    void initTestCase()
    {
        QString why;
        pulseRunning = pulse.start(&why);
        if (!pulseRunning)
            qWarning("PulseAudio: %s", qPrintable(why));
        else
            QVERIFY(pulse.addNullSink(QStringLiteral("preview"), QStringLiteral("Preview")) >= 0);
    }

    // Each row queues datagrams one by one (a number, or "n:size" for a
    // datagram of that many bytes) and lists what comes out after each in
    // order: a frame by its number, S for a frame of silence, E for a frame
    // that could not be decoded; "flush:n" flushes up to n.
    void reorderBuffer_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("decodes");
        QTest::newRow("in order") << QStringList{"10", "11", "12"} << "10 11 12" << 3;
        QTest::newRow("a repeat is decoded once") << QStringList{"10", "10", "11"} << "10 11" << 2;
        QTest::newRow("a gap is silence, the late one dropped")
            << QStringList{"10", "12", "11", "13"} << "10 S 12 13" << 3;
        QTest::newRow("31 ahead fills the gap with silence")
            << QStringList{"10", "42"} << "10 " + QStringList(QVector<QString>(31, "S").toList()).join(' ') + " 42"
            << 2;
        QTest::newRow("32 ahead restarts the window") << QStringList{"10", "43", "44"} << "10 43 44" << 3;
        QTest::newRow("wrapping around 65535") << QStringList{"65534", "65535", "0", "1"} << "65534 65535 0 1" << 4;
        QTest::newRow("late across the wrap") << QStringList{"65535", "0", "65534", "1"} << "65535 0 1" << 3;
        QTest::newRow("flush to a number: older ones are late")
            << QStringList{"10", "flush:20", "19", "21", "20"} << "10 S 21" << 2;
        QTest::newRow("flush to -1: the next one starts anew")
            << QStringList{"10", "flush:-1", "5", "6"} << "10 5 6" << 3;
        QTest::newRow("sizes: 11 and 32769 bytes refused, a bare header undecodable")
            << QStringList{"10:11", "10:32769", "10:12", "11:32768"} << "E 11" << 2;
    }
    void reorderBuffer()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        QFETCH(int, decodes);
        int calls = 0;
        rtp_sound_buffer_t *buffer = rtp_sound_buffer_init_with(std::make_unique<MarkerDecoder>(&calls));
        QStringList out;
        QHash<int, quint16> seqOfMarker;
        for (const QString &step : steps) {
            if (step.startsWith("flush:")) {
                rtp_sound_buffer_flush(buffer, step.mid(6).toInt());
                continue;
            }
            const quint16 seq = quint16(step.section(':', 0, 0).toUInt());
            const int size = step.contains(':') ? step.section(':', 1).toInt() : 100;
            QByteArray payload(qMax(0, size - 12), char(1 + seq % 100));
            seqOfMarker[1 + seq % 100] = seq;
            rtp_sound_buffer_queue(buffer, reinterpret_cast<const uint8_t *>(datagram(seq, payload).constData()),
                                   size_t(12 + payload.size()));
            size_t length = 0;
            while (const uint8_t *pcm = rtp_sound_buffer_dequeue(buffer, &length)) {
                if (length == 0)
                    out << "E";
                else if (length == RTP_SOUND_SILENCE_BYTES && pcm[0] == 0 && pcm[length - 1] == 0)
                    out << "S";
                else
                    out << QString::number(seqOfMarker.value(pcm[0], 0));
            }
        }
        rtp_sound_buffer_destroy(buffer);
        QCOMPARE(out.join(' '), expected);
        QCOMPARE(calls, decodes);
    }

    // The one check that our sound sender and our receiver agree: the
    // encoder announces the configuration the decoder is fixed to, and
    // the decoded frames carry the tone.
    void decoderReadsTheSendersFrames()
    {
        QByteArray config;
        const QList<QByteArray> units = encodedTone(&config);
        QVERIFY(units.size() > 80);
        QCOMPARE(config.toHex(), QByteArray("f8e85000"));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(AacEldDecoder::audioSpecificConfig), 4), config);

        AacEldDecoder decoder;
        QVERIFY(decoder.open());
        QByteArray pcm;
        uint8_t slot[RTP_SOUND_SLOT_BYTES];
        for (const QByteArray &unit : units) {
            const size_t n =
                decoder.decode(reinterpret_cast<const uint8_t *>(unit.constData()), size_t(unit.size()), slot, sizeof slot);
            QCOMPARE(n, size_t(1920));
            pcm.append(reinterpret_cast<const char *>(slot), int(n));
        }
        const MeasuredTone tone = measureTone(leftChannel(pcm));
        QVERIFY2(std::fabs(tone.frequency - 1000) < 5, qPrintable(QString::number(tone.frequency)));
        QVERIFY(tone.samples > 40000);

        // A buffer too small for a frame gets nothing (and nothing is
        // written past it: the sanitizer build checks).
        std::vector<uint8_t> small(1000);
        QCOMPARE(decoder.decode(reinterpret_cast<const uint8_t *>(units.at(10).constData()), size_t(units.at(10).size()),
                                small.data(), small.size()),
                 size_t(0));
        // Garbage decodes to nothing rather than to noise.
        const QByteArray garbage(200, char(0xff));
        QCOMPARE(decoder.decode(reinterpret_cast<const uint8_t *>(garbage.constData()), size_t(garbage.size()), slot,
                                sizeof slot),
                 size_t(0));
    }

    // Playback waits for 32768 bytes, and a backlog over 98304 bytes is
    // dropped at once, after which it waits again. (Nothing is pulled
    // between the calls: the output pulls on this thread's event loop.)
    void outputBuffering()
    {
        requirePulse();
        AirPlay::AudioOutput::setPreferredDevice(QStringLiteral("preview"));
        AirPlay::AudioOutput out;
        out.init(16, 2, 44100);
        QVERIFY(out.isInitialized());
        out.start();
        QCOMPARE(out.state(), QAudio::SuspendedState);

        out.writeAudio(QByteArray(32766, '\1'));
        QCOMPARE(out.state(), QAudio::SuspendedState);
        QCOMPARE(out.buffered(), 32766);
        out.writeAudio(QByteArray(2, '\1'));
        QCOMPARE(out.state(), QAudio::ActiveState);

        out.writeAudio(QByteArray(3 * 32768 - out.buffered(), '\1'));
        QCOMPARE(out.buffered(), 3 * 32768);
        out.writeAudio(QByteArray(2, '\1')); // one sample over the limit
        QCOMPARE(out.buffered(), 0);
        QCOMPARE(out.state(), QAudio::SuspendedState);
        out.writeAudio(QByteArray(32768, '\1'));
        QCOMPARE(out.state(), QAudio::ActiveState);
        // It plays: the output takes the buffer.
        QVERIFY(testenv::processEventsUntil([&] { return out.buffered() < 32768; }, 20000));
        out.stop();
        QCOMPARE(out.state(), QAudio::StoppedState);
        AirPlay::AudioOutput::setPreferredDevice(QString());
    }

    // A session through the bridge: decoded frames reach the session's
    // output only while the preview's sound is on; a gap plays as silence.
    void soundSwitch()
    {
        requirePulse();
        QTemporaryDir dir;
        MirrorReceiver::Options options;
        options.rtspPort = 0;
        options.streamPort = 0;
        options.settingsPath = dir.filePath("settings.ini");
        options.dataFolder = dir.filePath("data");
        auto receiver = std::make_shared<MirrorReceiver>(options);
        AirPlay::AudioOutput::setPreferredDevice(QStringLiteral("preview"));
        std::shared_ptr<AirPlaySoundBridge> bridge = AirPlaySoundBridge::attach(receiver);
        QCOMPARE(AirPlaySoundBridge::attach(receiver).get(), bridge.get());

        QByteArray config;
        const QList<QByteArray> units = encodedTone(&config);
        QVERIFY(!units.isEmpty());
        // The receiving thread's calls, as the receiver makes them.
        auto feed = [&](void *session, int from, int to) {
            std::thread receiving([&] {
                for (int i = from; i < to; ++i) {
                    const QByteArray d = datagram(quint16(i), units.at(i % units.size()));
                    bridge->audioProcess(session, reinterpret_cast<const uint8_t *>(d.constData()), size_t(d.size()));
                }
            });
            receiving.join();
        };
        void *session = bridge->audioInit(eldFormat());
        QVERIFY(session);
        QCOMPARE(bridge->callbacks()->sessionCount(), 1);

        gPreviewAudioEnabled = false;
        int writes = AirPlay::AudioOutput::writeCount();
        feed(session, 0, 20);
        QCOMPARE(AirPlay::AudioOutput::writeCount(), writes);

        gPreviewAudioEnabled = true;
        feed(session, 20, 30);
        QCOMPARE(AirPlay::AudioOutput::writeCount(), writes + 10);
        writes = AirPlay::AudioOutput::writeCount();
        feed(session, 32, 33); // 30 and 31 never came: two frames of silence first
        QCOMPARE(AirPlay::AudioOutput::writeCount(), writes + 3);

        bridge->audioDestroy(session);
        QCOMPARE(bridge->callbacks()->sessionCount(), 0);
        bridge.reset();
        AirPlay::AudioOutput::setPreferredDevice(QString());
    }
};

QTEST_GUILESS_MAIN(TestSoundPath)
#include "tst_soundpath.moc"
