// The AAC-ELD encoder's answer to silence: silent frames answered from the
// recorded cycle must leave the stream byte for byte what encoding every
// frame gives, during the silence and after it, whatever its length.

#include "engine/aaceldencoder.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Sound in 480-sample frames at 44.1 kHz: a tone, or silence.
struct Feed {
    AacEldEncoder encoder;
    QList<QByteArray> units;
    long sample = 0;
    int volume = 100;

    explicit Feed(bool repeatSilence) { encoder.setRepeatSilence(repeatSilence); }

    void frames(int count, bool tone, int rate = 44100)
    {
        const int perFrame = AacEldEncoder::FrameSamples * rate / 44100;
        std::vector<float> buffer(size_t(perFrame) * 2);
        for (int f = 0; f < count; ++f) {
            for (int i = 0; i < perFrame; ++i, ++sample) {
                const float phase = float(sample) * 2.0f * float(M_PI) * 997.0f / float(rate);
                const float v = tone ? 0.4f * std::sin(phase) : 0.0f;
                buffer[size_t(i) * 2] = v;
                buffer[size_t(i) * 2 + 1] = -0.5f * v;
            }
            encoder.encodeChunk(buffer.data(), perFrame, rate, 2, [this] { return volume; },
                                [this](const uchar *unit, int length) {
                                    units.append(QByteArray(reinterpret_cast<const char *>(unit), length));
                                });
        }
    }
};

} // namespace

class TestAacEldEncoder : public QObject {
    Q_OBJECT

private slots:
    void silenceCycleOfTheStreamFormat()
    {
        // 192000 bit/s in frames of 480 samples at 44.1 kHz: 261 11/49 bytes.
        QCOMPARE(AacEldEncoder::silenceCycle(), 49);
    }

    void silenceFromTheCycleIsTheEncodersOwn_data()
    {
        QTest::addColumn<int>("silentFrames");
        QTest::addColumn<int>("rate");
        const int cycle = AacEldEncoder::silenceCycle();
        const int ready = 4 * cycle; // settling, recording and checking one cycle
        QTest::newRow("too short to be answered") << 60 << 44100;
        QTest::newRow("just ready") << ready << 44100;
        QTest::newRow("one answered") << ready + 1 << 44100;
        QTest::newRow("a cycle less one") << ready + cycle - 1 << 44100;
        QTest::newRow("a whole cycle") << ready + cycle << 44100;
        QTest::newRow("a minute") << 5513 << 44100;
        QTest::newRow("resampled from 48 kHz") << 1000 << 48000;
    }
    void silenceFromTheCycleIsTheEncodersOwn()
    {
        QFETCH(int, silentFrames);
        QFETCH(int, rate);
        Feed every(false), cached(true);
        QVERIFY(every.encoder.open() && cached.encoder.open());
        for (Feed *feed : {&every, &cached}) {
            feed->frames(100, true, rate);
            feed->frames(silentFrames, false, rate);
            feed->frames(100, true, rate);
            feed->frames(300, false, rate);
        }
        QCOMPARE(cached.units.size(), every.units.size());
        for (int i = 0; i < every.units.size(); ++i)
            QVERIFY2(cached.units.at(i) == every.units.at(i), qPrintable(QStringLiteral("access unit %1").arg(i)));
        if (silentFrames > 4 * AacEldEncoder::silenceCycle())
            QVERIFY(cached.encoder.silentFramesRepeated() > 0);
    }

    void volumeZeroIsSilenceToo()
    {
        // The tone keeps playing; the volume setting makes the frames silent.
        Feed every(false), cached(true);
        QVERIFY(every.encoder.open() && cached.encoder.open());
        for (Feed *feed : {&every, &cached}) {
            feed->frames(50, true);
            feed->volume = 0;
            feed->frames(700, true);
            feed->volume = 100;
            feed->frames(50, true);
        }
        QVERIFY(cached.encoder.silentFramesRepeated() > 400);
        QCOMPARE(cached.units, every.units);
    }
};

QTEST_GUILESS_MAIN(TestAacEldEncoder)
#include "tst_aaceldencoder.moc"
