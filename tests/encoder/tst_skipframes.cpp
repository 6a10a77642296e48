// Repeats of an unchanged picture written without x264: the stream they
// make must decode, picture for picture, to what the encoder's own frames
// show, with frame numbers that follow on; streams that cannot be followed
// get no repeats at all.

#include "encoder/ffencoder.h"
#include "encoder/h264bits.h"
#include "encoder/skipframes.h"

#include <QtTest>

#include <cmath>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace {

// A picture of the desktop: a light page with dark blocks ("slide"), or
// lines of small dark marks like text ("text"), which x264 keeps touching
// up by a level on a few pixels instead of skipping; `moved` shifts a block.
void paint(std::vector<uchar> &frame, int width, int height, const QString &kind, int moved)
{
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool ink;
            if (kind == QLatin1String("text"))
                ink = y % 28 < 11 && x > 40 && x < width - 40 && (x / 5 + y / 28) % 4 != 0;
            else
                ink = (y > height / 4 && y < height / 2 && x > width / 10 && x < width / 2)
                    || (y % 40 < 12 && y > height / 2 && x > width / 10 && x < width * 3 / 4);
            const bool block = y >= 40 && y < 120 && x >= 60 + moved && x < 220 + moved;
            uchar *p = frame.data() + (size_t(y) * width + x) * 4;
            p[0] = block ? 200 : ink ? 0x33 : 0xea;
            p[1] = block ? 40 : ink ? 0x33 : 0xf1;
            p[2] = block ? 30 : ink ? 0x33 : 0xf4;
            p[3] = 0;
        }
    }
}

// libavcodec's H.264 decoder, strict about errors, one access unit at a time.
class Decoder {
public:
    explicit Decoder(const QByteArray &config)
    {
        const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        m_context = avcodec_alloc_context3(codec);
        m_context->thread_count = 1;
        m_context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_CAREFUL;
        m_context->extradata = static_cast<uint8_t *>(av_mallocz(size_t(config.size()) + AV_INPUT_BUFFER_PADDING_SIZE));
        memcpy(m_context->extradata, config.constData(), size_t(config.size()));
        m_context->extradata_size = config.size();
        m_open = avcodec_open2(m_context, codec, nullptr) == 0;
        m_packet = av_packet_alloc();
        m_frame = av_frame_alloc();
    }
    ~Decoder()
    {
        av_frame_free(&m_frame);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_context);
    }

    // The planes of the one picture the unit decodes to; empty (and an
    // error) otherwise.
    QByteArray decode(const uchar *unit, int length, QString *error)
    {
        QByteArray picture;
        if (!m_open || av_new_packet(m_packet, length) < 0) {
            *error = QStringLiteral("no decoder");
            return picture;
        }
        memcpy(m_packet->data, unit, size_t(length));
        const int sent = avcodec_send_packet(m_context, m_packet);
        av_packet_unref(m_packet);
        if (sent < 0) {
            *error = QStringLiteral("the decoder refused the unit (%1)").arg(sent);
            return picture;
        }
        int pictures = 0;
        while (avcodec_receive_frame(m_context, m_frame) == 0) {
            ++pictures;
            if (m_frame->decode_error_flags)
                *error = QStringLiteral("decode errors %1").arg(m_frame->decode_error_flags);
            for (int plane = 0; plane < 3; ++plane) {
                const int w = plane ? m_frame->width / 2 : m_frame->width;
                const int h = plane ? m_frame->height / 2 : m_frame->height;
                for (int row = 0; row < h; ++row) {
                    const uint8_t *line = m_frame->data[plane] + row * m_frame->linesize[plane];
                    picture.append(reinterpret_cast<const char *>(line), w);
                }
            }
            av_frame_unref(m_frame);
        }
        if (pictures != 1)
            *error = QStringLiteral("%1 pictures from one unit").arg(pictures);
        return picture;
    }

private:
    AVCodecContext *m_context = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_frame = nullptr;
    bool m_open = false;
};

// The frame_num of an access unit's first slice, and whether it is a key picture.
struct FrameNumber {
    int value = -1;
    bool idr = false;
};

FrameNumber frameNumberOf(const uchar *unit, int length, int log2MaxFrameNum)
{
    FrameNumber n;
    for (const h264::NalUnit &nal : h264::splitAnnexB(unit, length)) {
        const int type = nal.type(unit);
        if (type != 1 && type != 5)
            continue;
        const std::vector<uchar> rbsp = h264::unescape(unit + nal.begin, nal.end - nal.begin);
        h264::BitReader r(rbsp.data(), rbsp.size(), 8);
        r.ue();
        r.ue();
        r.ue();
        n.value = int(r.bits(log2MaxFrameNum));
        n.idr = type == 5;
        break;
    }
    return n;
}

int log2MaxFrameNumOf(const QByteArray &config)
{
    const auto *bytes = reinterpret_cast<const uchar *>(config.constData());
    for (const h264::NalUnit &nal : h264::splitAnnexB(bytes, config.size())) {
        if (nal.type(bytes) != 7)
            continue;
        const std::vector<uchar> rbsp = h264::unescape(bytes + nal.begin, nal.end - nal.begin);
        h264::BitReader r(rbsp.data(), rbsp.size(), 8);
        const quint32 profile = r.bits(8);
        r.bits(16);
        r.ue();
        if (profile == 100) {
            r.ue();
            r.ue();
            r.ue();
            r.bit();
            r.bit(); // no scaling matrices in x264's default
        }
        return int(r.ue()) + 4;
    }
    return -1;
}

// A sequence and a picture parameter set; each field may be set to what a
// stream we cannot follow would use.
struct ParameterSets {
    int pocType = 2;
    bool frameMbsOnly = true;
    bool cabac = true;
    int sliceGroups = 1;
    bool redundantPictures = false;

    QByteArray bytes() const
    {
        h264::BitWriter sps;
        sps.bits(0x67, 8);
        sps.bits(77, 8); // Main profile
        sps.bits(0, 8);
        sps.bits(40, 8);
        sps.ue(0);       // seq_parameter_set_id
        sps.ue(0);       // log2_max_frame_num_minus4
        sps.ue(quint32(pocType));
        if (pocType == 0)
            sps.ue(2);
        sps.ue(1);       // max_num_ref_frames
        sps.bit(0);
        sps.ue(119);     // 1920 wide
        sps.ue(frameMbsOnly ? 67 : 33);
        sps.bit(frameMbsOnly);
        if (!frameMbsOnly)
            sps.bit(0);
        sps.bit(1);      // direct_8x8_inference_flag
        sps.bit(0);      // no cropping
        sps.bit(0);      // no VUI
        sps.trailingBits();
        h264::BitWriter pps;
        pps.bits(0x68, 8);
        pps.ue(0);
        pps.ue(0);
        pps.bit(cabac);
        pps.bit(0);
        pps.ue(quint32(sliceGroups - 1));
        if (sliceGroups > 1) {
            pps.ue(0); // slice_group_map_type 0 with run lengths
            for (int i = 0; i < sliceGroups; ++i)
                pps.ue(10);
        }
        pps.ue(0);
        pps.ue(0);
        pps.bit(0);
        pps.bits(0, 2);
        pps.se(0);
        pps.se(0);
        pps.se(0);
        pps.bit(1);
        pps.bit(0);
        pps.bit(redundantPictures);
        pps.trailingBits();
        std::vector<uchar> stream = {0, 0, 0, 1};
        h264::appendEscaped(stream, sps.bytes());
        stream.insert(stream.end(), {0, 0, 0, 1});
        h264::appendEscaped(stream, pps.bytes());
        return QByteArray(reinterpret_cast<const char *>(stream.data()), int(stream.size()));
    }
};

} // namespace

Q_DECLARE_METATYPE(ParameterSets)

class TestSkipFrames : public QObject {
    Q_OBJECT

private slots:
    // x264 on one thread encodes the same bits for the same frames in every
    // run. On several, each slice's rate control looks at how far the
    // others have come, so the bits, and how many frames x264 takes to
    // settle on a still picture, change with the machine's load; a loaded
    // machine could then fail a test that waits a fixed number of frames.
    void initTestCase() { av_cpu_force_count(1); }

    void streamsThatCanBeFollowed_data()
    {
        QTest::addColumn<ParameterSets>("sets");
        QTest::addColumn<bool>("usable");
        ParameterSets plain;
        QTest::newRow("frames, order from frame numbers, CABAC") << plain << true;
        ParameterSets p = plain;
        p.pocType = 0;
        QTest::newRow("picture order counted in slices") << p << false;
        p = plain;
        p.frameMbsOnly = false;
        QTest::newRow("fields") << p << false;
        p = plain;
        p.cabac = false;
        QTest::newRow("CAVLC") << p << false;
        p = plain;
        p.sliceGroups = 2;
        QTest::newRow("slice groups") << p << false;
        p = plain;
        p.redundantPictures = true;
        QTest::newRow("redundant pictures") << p << false;
    }
    void streamsThatCanBeFollowed()
    {
        QFETCH(ParameterSets, sets);
        QFETCH(bool, usable);
        const QByteArray config = sets.bytes();
        SkipFrames skip;
        QCOMPARE(skip.setConfiguration(reinterpret_cast<const uchar *>(config.constData()), config.size()), usable);
        // Nothing to repeat before the encoder has settled, and never in a
        // stream that cannot be followed.
        std::vector<uchar> out(4096);
        QCOMPARE(skip.writeRepeat(out.data(), int(out.size())), -1);
    }

    // What the repeats test relies on: the same frames give the same
    // stream, repeats included, every time.
    void sameStreamEveryRun()
    {
        const auto run = [] {
            FFEncoder encoder;
            std::vector<uchar> frame(size_t(1920) * 1080 * 4);
            paint(frame, 1920, 1080, QStringLiteral("text"), 0);
            std::vector<uchar> out(IScreenEncoder::OutputBufferSize);
            QCryptographicHash stream(QCryptographicHash::Sha1);
            if (encoder.init(1920, 1080, nullptr, 20, 1920, 1080) != 0)
                return QByteArray();
            for (int i = 0; i < 100; ++i) {
                int length = 0;
                if ((i == 0 ? encoder.encode(frame.data(), out.data(), &length, 0)
                            : encoder.encodeUnchanged(frame.data(), out.data(), &length, 0))
                    != 0)
                    return QByteArray();
                stream.addData(reinterpret_cast<const char *>(out.data()), length);
            }
            encoder.close();
            return stream.result();
        };
        const QByteArray first = run();
        QVERIFY(!first.isEmpty());
        QCOMPARE(run(), first);
    }

    void repeatsDecodeToThePictureTheyRepeat_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("maxLong");
        QTest::addColumn<int>("maxShort");
        QTest::addColumn<QString>("kind");
        QTest::newRow("slide, 1920x1080") << 1920 << 1080 << 1920 << 1080 << "slide";
        QTest::newRow("text: x264 goes back and forth") << 1920 << 1080 << 1920 << 1080 << "text";
        QTest::newRow("1366x768, a partial macroblock row") << 1366 << 768 << 1920 << 1080 << "slide";
        QTest::newRow("1920x1080 scaled to 1280x720") << 1920 << 1080 << 1280 << 720 << "text";
    }
    void repeatsDecodeToThePictureTheyRepeat()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, maxLong);
        QFETCH(int, maxShort);
        QFETCH(QString, kind);

        FFEncoder encoder;
        QCOMPARE(encoder.init(width, height, nullptr, 20, maxLong, maxShort), 0);
        std::vector<uchar> out(IScreenEncoder::OutputBufferSize);
        int length = 0;
        encoder.getHeader(out.data(), &length);
        const QByteArray config(reinterpret_cast<const char *>(out.data()), length);
        SkipFrames probe;
        QVERIFY(probe.setConfiguration(out.data(), length));
        const int log2MaxFrameNum = log2MaxFrameNumOf(config);
        QVERIFY(log2MaxFrameNum >= 4);
        Decoder decoder(config);

        // A still picture, a block moved, the first picture again: each
        // changed once and then unchanged until x264 has settled and a few
        // repeats went out. x264 runs the same way every time (one thread):
        // how many frames it takes depends on the picture alone, so a bound
        // on them can only catch an encoder that never settles.
        const QList<QPair<int, int>> script = {{0, 5}, {24, 5}, {0, 0}};
        std::vector<uchar> frame(size_t(width) * height * 4);
        QByteArray previous;
        FrameNumber lastReference;
        int units = 0;
        for (const auto &step : script) {
            paint(frame, width, height, kind, step.first);
            const qint64 repeatsAtStart = encoder.repeatsWritten();
            for (int i = 0; i == 0 || encoder.repeatsWritten() - repeatsAtStart < step.second; ++i, ++units) {
                QVERIFY2(i < 1000, "x264 never settled on the still picture");
                const qint64 repeatsBefore = encoder.repeatsWritten();
                length = 0;
                const int result = i == 0 ? encoder.encode(frame.data(), out.data(), &length, 0)
                                          : encoder.encodeUnchanged(frame.data(), out.data(), &length, 0);
                QCOMPARE(result, 0);
                QVERIFY2(length > 0, qPrintable(QStringLiteral("unit %1 is empty").arg(units)));
                const bool repeat = encoder.repeatsWritten() > repeatsBefore;
                QVERIFY(!(repeat && i == 0)); // a changed picture always goes to x264
                QString error;
                const QByteArray picture = decoder.decode(out.data(), length, &error);
                QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("unit %1: %2").arg(units).arg(error)));
                if (repeat) {
                    QVERIFY2(picture == previous,
                             qPrintable(QStringLiteral("repeat %1 changed the picture").arg(units)));
                    QVERIFY(probe.isAllSkip(out.data(), length));
                }
                // Reference pictures number on by one from the key picture.
                const FrameNumber n = frameNumberOf(out.data(), length, log2MaxFrameNum);
                if (units == 0 || n.idr)
                    QVERIFY(n.idr && n.value == 0 && !repeat);
                else
                    QCOMPARE(n.value, (lastReference.value + 1) % (1 << log2MaxFrameNum));
                lastReference = n;
                previous = picture;
            }
        }
        encoder.close();
    }
};

QTEST_GUILESS_MAIN(TestSkipFrames)
#include "tst_skipframes.moc"
