// The x264 encoder: its size and rate rules, and what it produces, checked
// by FFmpeg's own decoder (ffprobe / ffmpeg as separate programs).

#include "encoder/bgratoi420.h"
#include "encoder/ffencoder.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

#include <random>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// A moving picture: diagonal bands and a block that travels.
void paintFrame(std::vector<uchar> &frame, int width, int height, int n)
{
    // The block moves 6 pixels a frame and starts again at the left once n * 6 reaches the width;
    // near the right edge it is cut off, not wrapped. In frame 0 it covers x 0 to 119, which the
    // colour check at the end of streamDecodesFrameByFrame relies on.
    const int blockLeft = n * 6 % width;
    for (int y = 0; y < height; ++y) {
        uchar *row = frame.data() + size_t(y) * width * 4;
        const bool blockRow = y >= 100 && y < 220;
        for (int x = 0; x < width; ++x) {
            const bool block = blockRow && x >= blockLeft && x < blockLeft + 120;
            // The casts keep the low eight bits, so the sums run through 0 to 255 again and again
            // and make the bands. The bytes are in the order blue, green, red, unused.
            row[x * 4 + 0] = uchar(block ? 250 : (x + y + n * 3));
            row[x * 4 + 1] = uchar(block ? 30 : (x * 2 - n));
            row[x * 4 + 2] = uchar(block ? 40 : (y * 3 + n * 5));
            row[x * 4 + 3] = 0;
        }
    }
}

// What a finished program left behind. An exit code of -1 with empty texts means it did not start
// or did not end in time; -1 with texts means it crashed.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects both of its outputs. The wait also reads the pipes, so a
// program that writes a lot, as ffmpeg does when it traces headers, does not block on a full one.
Run run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    // After a crash exitCode() means nothing, so -1 stands in and a caller that compares with 0
    // sees a failure.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// NAL unit types after each four-byte start code.
QList<int> nalTypes(const QByteArray &bytes)
{
    QList<int> types;
    // A start code counts only if a byte follows it, since that byte holds the type.
    for (int i = 0; i + 4 < bytes.size(); ++i) {
        // The type is the low five bits of that byte: 0x67 gives 7, a sequence parameter set, and
        // 0x68 gives 8, a picture parameter set.
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 0 && bytes[i + 3] == 1)
            types.append(bytes[i + 4] & 0x1f);
    }
    return types;
}

// A picture that survives x264 well: smooth gradients with blocks of solid
// colour on a grid of 8 source pixels.
void paintSmooth(std::vector<uchar> &frame, int width, int height)
{
    // Sizes the buffer itself, so an empty vector will do; paintFrame() instead needs one of width
    // x height x 4 bytes already.
    frame.resize(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uchar *p = &frame[(size_t(y) * width + x) * 4];
            // The divisions make tiles of 192 x 128 pixels, numbered along the diagonals. Those
            // with remainder 0 are solid, the others carry the gradient; addFineDetail() later
            // paints over those with remainder 1.
            const bool block = (x / 8 / 24 + y / 8 / 16) % 3 == 0;
            // Each gradient goes from 0 to just under 255 once across the picture and never wraps,
            // so it has no sharp jumps that lossy coding would smear.
            p[0] = uchar(block ? 200 : x * 255 / width);
            p[1] = uchar(block ? 40 : y * 255 / height);
            p[2] = uchar(block ? 90 : (x + y) * 255 / (width + height));
            p[3] = 0;
        }
}

// Adds blocks of single-pixel detail that only an average of each 2 x 2
// block turns into their even colour: the four pixels of a block differ (by
// column, by row and by channel), so a halving that samples instead of
// averaging, or takes one row or one column of the pair, leaves a colour of
// its own there.
void addFineDetail(std::vector<uchar> &frame, int width, int height)
{
    // Blue, green, red of the four pixels, in the order top left, bottom left, top right, bottom
    // right. The blues add up to 510, the greens and the reds to 480 each, so with rounding the
    // block averages to (128, 120, 120). The top row alone would give (125, 200, 45).
    static const uchar shades[4][3] = {{0, 240, 80}, {90, 20, 250}, {250, 160, 10}, {170, 60, 140}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Leaves the solid tiles and a third of the tiles as gradient. Tile sides are even, so
            // no 2 x 2 block is split between two tiles.
            if ((x / 8 / 24 + y / 8 / 16) % 3 != 1)
                continue;
            uchar *p = &frame[(size_t(y) * width + x) * 4];
            // The column picks the pair and the row the entry in it: x odd and y even gives index
            // 2. Three bytes are copied, so the fourth keeps what was there.
            std::memcpy(p, shades[(x & 1) * 2 + (y & 1)], 3);
        }
}

// Encodes the frames (the first with encode(), each later one as told) and
// returns the stream with its header, or empty on a failure.
struct Step {
    // The whole source picture, also in a step that reports only some rows.
    std::vector<uchar> frame;
    // The range is half-open: 39 and 53 mean rows 39 to 52. Top and bottom both 0 is a report that
    // nothing changed, which is not the same as -1.
    int top = -1, bottom = -1; // rows changed; -1: encode() the whole frame
};
// Needs an encoder whose init() succeeded. One output buffer serves all steps, because QByteArray
// copies the bytes out before the next call overwrites them.
QByteArray encodeSteps(FFEncoder &encoder, const std::vector<Step> &steps)
{
    std::vector<uchar> out(IScreenEncoder::OutputBufferSize);
    int length = 0;
    // The header goes in front because the frames do not carry the parameter sets, and a decoder
    // cannot start without them.
    encoder.getHeader(out.data(), &length);
    QByteArray stream(reinterpret_cast<const char *>(out.data()), length);
    for (const Step &step : steps) {
        // Set back for each step: a failed encode() leaves the length as it was, so an old value
        // would pass for output.
        length = 0;
        const int r = step.top < 0 ? encoder.encode(step.frame.data(), out.data(), &length, 0)
                                   : encoder.encodeChangedRows(step.frame.data(), step.top, step.bottom, out.data(),
                                                               &length, 0);
        // Each step must give its output at once. An encoder that held frames back would end here
        // too, so no flush is needed after the last step.
        if (r < 0 || length <= 0)
            return QByteArray();
        stream.append(reinterpret_cast<const char *>(out.data()), length);
    }
    return stream;
}

// The last picture of an H.264 stream, decoded by ffmpeg, as RGB bytes.
QByteArray lastDecoded(const QByteArray &stream, const QString &folder)
{
    // Writes the stream to a file in the given folder and lets ffmpeg decode it. Any failure gives
    // an empty array, which callers notice when they compare the size with width x height x 3.
    const QString file = folder + QStringLiteral("/stream.h264");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(stream) != stream.size())
        return QByteArray();
    // Closing writes out what QFile still buffers; otherwise ffmpeg could read a file that is cut
    // short.
    f.close();
    QProcess ffmpeg;
    // The reverse filter holds all pictures and gives them out backwards, so the one frame asked
    // for is the last of the stream. That takes memory for every decoded picture, which suits only
    // short streams.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-vf", "reverse", "-frames:v", "1", "-f",
                                            "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    return ffmpeg.readAllStandardOutput();
}

// A BGRA picture scaled by ffmpeg (area averaging) to width x height, as RGB bytes.
QByteArray scaledByFfmpeg(const std::vector<uchar> &frame, int srcW, int srcH, int width, int height)
{
    // Gives a reference picture made without the encoder. Raw video has no header, so the size and
    // the pixel format of the input must be told on the command line.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", QStringLiteral("%1x%2").arg(srcW).arg(srcH),
                  "-i", "-", "-vf", QStringLiteral("scale=%1:%2:flags=area").arg(width).arg(height), "-f", "rawvideo",
                  "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForStarted(60000))
        return QByteArray();
    ffmpeg.write(reinterpret_cast<const char *>(frame.data()), qint64(frame.size()));
    // Tells ffmpeg that the input ends once the queued bytes are written. Without it ffmpeg would
    // wait for another frame and the wait below would run into its limit.
    ffmpeg.closeWriteChannel();
    // While it waits, QProcess both sends the rest of the picture and reads the result, so neither
    // side gets stuck on a full pipe.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    return ffmpeg.readAllStandardOutput();
}

// Mean absolute difference of two RGB pictures over rows [top, bottom).
double meanDifference(const QByteArray &a, const QByteArray &b, int width, int top, int bottom)
{
    // Both pictures must hold at least bottom x width x 3 bytes, and top must be less than bottom:
    // the sizes are not checked here, and an empty range would divide zero by zero.
    qint64 sum = 0;
    const int from = top * width * 3, to = bottom * width * 3;
    // Read as unsigned bytes: where char is signed, a value of 200 would count as -56 and spoil
    // the differences.
    const auto *pa = reinterpret_cast<const uchar *>(a.constData());
    const auto *pb = reinterpret_cast<const uchar *>(b.constData());
    for (int i = from; i < to; ++i)
        sum += qAbs(int(pa[i]) - int(pb[i]));
    return double(sum) / double(to - from);
}

} // namespace

// Tests the two converters alone, then the planning rules, then whole encoders. The slots share no
// state: each makes its own encoder and pictures. Slots that end in _data fill the table for the
// slot of the same name. The two that compare with ffmpeg's output are skipped when the programs
// are not installed.
class TestFFEncoder : public QObject {
    Q_OBJECT

private slots:
    // Our one-pass converter against the textbook formulas, for every column
    // (the vector part and the tail), and against libswscale.
    void converterMatchesTheFormula()
    {
        // Both sides are even because each chroma sample covers 2 x 2 pixels. A width of 34 leaves
        // two columns after the first 32 for the tail.
        const int w = 34, h = 6;
        std::vector<uchar> src(size_t(w) * h * 4);
        // A fixed seed gives the same bytes in every run, so a failure can be repeated.
        std::mt19937 random(7);
        for (uchar &b : src)
            b = uchar(random());
        std::vector<uchar> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
        bgraToI420(src.data(), w * 4, w, h, y.data(), w, u.data(), w / 2, v.data(), w / 2);
        auto px = [&](int x, int yy, int c) { return int(src[(size_t(yy) * w + x) * 4 + c]); };
        // 4224 is 16 x 256 + 128: it lifts black to 16 and rounds to nearest. White gives (220 x
        // 255 + 4224) >> 8 = 235.
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                QCOMPARE(int(y[size_t(row) * w + x]), (66 * px(x, row, 2) + 129 * px(x, row, 1) + 25 * px(x, row, 0) + 4224) >> 8);
        for (int row = 0; row < h / 2; ++row)
            for (int x = 0; x < w / 2; ++x) {
                int avg[3];
                // The 2 added before the shift rounds to nearest: a sum of 5 gives 1, a sum of 6
                // gives 2.
                for (int c = 0; c < 3; ++c)
                    avg[c] = (px(2 * x, 2 * row, c) + px(2 * x + 1, 2 * row, c) + px(2 * x, 2 * row + 1, c)
                              + px(2 * x + 1, 2 * row + 1, c) + 2) >> 2;
                // The weights add up to 0, so any grey gives exactly 128. The 128 inside the
                // brackets rounds; the one outside moves the signed result into the range of a
                // byte: pure blue gives (28560 + 128 >> 8) + 128 = 240.
                QCOMPARE(int(u[size_t(row) * (w / 2) + x]), ((-38 * avg[2] - 74 * avg[1] + 112 * avg[0] + 128) >> 8) + 128);
                QCOMPARE(int(v[size_t(row) * (w / 2) + x]), ((112 * avg[2] - 94 * avg[1] - 18 * avg[0] + 128) >> 8) + 128);
            }
    }

    void converterAgreesWithLibswscale()
    {
        // Smooth gradients: the general scaler's fast bilinear mode places
        // its samples up to a pixel off, which only sharp edges would show.
        const int w = 1366, h = 768;
        std::vector<uchar> src(size_t(w) * h * 4);
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x) {
                uchar *p = &src[(size_t(row) * w + x) * 4];
                p[0] = uchar((x + row) * 255 / (w + h));
                p[1] = uchar(row * 255 / h);
                p[2] = uchar(x * 255 / w);
                p[3] = 0;
            }
        std::vector<uchar> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
        bgraToI420(src.data(), w * 4, w, h, y.data(), w, u.data(), w / 2, v.data(), w / 2);

        // Source and target have the same size, so only the colour format changes and the two
        // results can be compared sample by sample.
        SwsContext *sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR, nullptr,
                                         nullptr, nullptr);
        QVERIFY(sws);
        AVFrame *ref = av_frame_alloc();
        // Format and size must be set before av_frame_get_buffer(), which works out the planes
        // from them.
        ref->format = AV_PIX_FMT_YUV420P;
        ref->width = w;
        ref->height = h;
        QCOMPARE(av_frame_get_buffer(ref, 0), 0);
        const uint8_t *planes[1] = {src.data()};
        const int strides[1] = {w * 4};
        sws_scale(sws, planes, strides, 0, h, ref->data, ref->linesize);
        int worst = 0;
        // The reference is indexed by its own linesize, since FFmpeg may pad its rows; our planes
        // are packed, with a stride equal to their width.
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                worst = qMax(worst, qAbs(int(y[size_t(row) * w + x]) - int(ref->data[0][row * ref->linesize[0] + x])));
        for (int row = 0; row < h / 2; ++row)
            for (int x = 0; x < w / 2; ++x) {
                worst = qMax(worst, qAbs(int(u[size_t(row) * (w / 2) + x]) - int(ref->data[1][row * ref->linesize[1] + x])));
                worst = qMax(worst, qAbs(int(v[size_t(row) * (w / 2) + x]) - int(ref->data[2][row * ref->linesize[2] + x])));
            }
        av_frame_free(&ref);
        sws_freeContext(sws);
        // Checked only after both objects are freed, because QVERIFY2 leaves the slot on a
        // failure. One worst value covers all three planes.
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("differs by %1").arg(worst)));
    }

    // The half-size converter is a 2 x 2 box filter in RGB followed by the
    // one-pass conversion: luma of each averaged pixel, chroma of the
    // average of the 2 x 2 output pixels it covers (so it sits at their
    // centre, as at full size). Exactly, for every column (vector part and
    // tail).
    void halfConverterIsABoxFilter_data()
    {
        // These are the output sizes; the source is twice as large each way. The smallest row, 2 x
        // 2, reads 4 x 4 source pixels and gives a single sample in each chroma plane.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::newRow("whole vectors") << 32 << 4;
        QTest::newRow("with a tail") << 34 << 6;
        QTest::newRow("tail only") << 2 << 2;
    }
    void halfConverterIsABoxFilter()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        const int sw = 2 * w, sh = 2 * h;
        std::vector<uchar> src(size_t(sw) * sh * 4);
        std::mt19937 random(3);
        for (uchar &b : src)
            b = uchar(random());
        std::vector<uchar> y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(u.size());
        // Width and height are those of the output, while the stride is that of the source, twice
        // as wide.
        bgraToI420Half(src.data(), sw * 4, w, h, y.data(), w, u.data(), w / 2, v.data(), w / 2);
        auto px = [&](int x, int yy, int c) { return int(src[(size_t(yy) * sw + x) * 4 + c]); };
        // One output pixel, already rounded. Chroma below averages four of these and rounds again,
        // which can differ from one average over 16 pixels: box sums of 2, 2, 0 and 0 give boxes
        // 1, 1, 0, 0 and then 1, where 4 / 16 would round to 0.
        auto box = [&](int x, int yy, int c) {
            return (px(2 * x, 2 * yy, c) + px(2 * x + 1, 2 * yy, c) + px(2 * x, 2 * yy + 1, c)
                    + px(2 * x + 1, 2 * yy + 1, c) + 2) >> 2;
        };
        for (int row = 0; row < h; ++row)
            for (int x = 0; x < w; ++x)
                QCOMPARE(int(y[size_t(row) * w + x]),
                         (66 * box(x, row, 2) + 129 * box(x, row, 1) + 25 * box(x, row, 0) + 4224) >> 8);
        for (int row = 0; row < h / 2; ++row)
            for (int x = 0; x < w / 2; ++x) {
                int avg[3];
                for (int c = 0; c < 3; ++c)
                    avg[c] = (box(2 * x, 2 * row, c) + box(2 * x + 1, 2 * row, c) + box(2 * x, 2 * row + 1, c)
                              + box(2 * x + 1, 2 * row + 1, c) + 2) >> 2;
                QCOMPARE(int(u[size_t(row) * (w / 2) + x]), ((-38 * avg[2] - 74 * avg[1] + 112 * avg[0] + 128) >> 8) + 128);
                QCOMPARE(int(v[size_t(row) * (w / 2) + x]), ((112 * avg[2] - 94 * avg[1] - 18 * avg[0] + 128) >> 8) + 128);
            }
    }

    // What the receiver decodes is the picture as ffmpeg scales it, whatever
    // road the conversion takes: exactly twice the output (the box filter,
    // here also over single-pixel detail that only averaging evens out),
    // any other ratio or odd sides (libswscale), or no scaling.
    void scaledPictureMatchesFfmpegsScaling_data()
    {
        QTest::addColumn<int>("srcW");
        QTest::addColumn<int>("srcH");
        QTest::addColumn<int>("maxLong");
        QTest::addColumn<int>("maxShort");
        QTest::addColumn<int>("conversion");
        // On only in the halved rows: a 2 x 2 block turns into its even colour only when it falls
        // exactly on one output pixel.
        QTest::addColumn<bool>("detail");
        QTest::newRow("3840x2160 into 1920x1080: halved")
            << 3840 << 2160 << 1920 << 1080 << int(FFEncoder::Conversion::Half) << true;
        QTest::newRow("1928x1088 into 964x544: halved")
            << 1928 << 1088 << 964 << 544 << int(FFEncoder::Conversion::Half) << true;
        QTest::newRow("2560x1440 into 1920x1080: scaler")
            << 2560 << 1440 << 1920 << 1080 << int(FFEncoder::Conversion::Scaler) << false;
        // Half of 1926 x 1086 is 963 x 543, and rounding up to even sides makes it 964 x 544.
        // Twice that is 1928 x 1088, no longer the source size, so the box filter does not apply.
        QTest::newRow("1926x1086 into 963x543 (sides rounded up): scaler")
            << 1926 << 1086 << 963 << 543 << int(FFEncoder::Conversion::Scaler) << false;
        QTest::newRow("1280x720 as it is") << 1280 << 720 << 1920 << 1080 << int(FFEncoder::Conversion::Direct) << false;
    }
    void scaledPictureMatchesFfmpegsScaling()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs ffmpeg (package ffmpeg)");
        QFETCH(int, srcW);
        QFETCH(int, srcH);
        QFETCH(int, maxLong);
        QFETCH(int, maxShort);
        QFETCH(int, conversion);
        QFETCH(bool, detail);
        FFEncoder encoder;
        QCOMPARE(encoder.init(srcW, srcH, nullptr, 20, maxLong, maxShort), 0);
        // Checked first, so that a row cannot pass by a different road than the one it is named
        // for.
        QCOMPARE(int(encoder.conversion()), conversion);
        const int w = encoder.dstWidth(), h = encoder.dstHeight();
        // All four steps hold the same picture and keep top at -1, so each goes through encode()
        // and the last decoded picture can be compared with the last step.
        std::vector<Step> steps(4);
        for (Step &step : steps) {
            paintSmooth(step.frame, srcW, srcH);
            if (detail)
                addFineDetail(step.frame, srcW, srcH);
        }
        QTemporaryDir dir;
        const QByteArray decoded = lastDecoded(encodeSteps(encoder, steps), dir.path());
        const QByteArray expected = scaledByFfmpeg(steps.back().frame, srcW, srcH, w, h);
        // An empty result from any of the helpers stops here, before meanDifference() reads w x h
        // x 3 bytes of both.
        QCOMPARE(decoded.size(), w * h * 3);
        QCOMPARE(expected.size(), w * h * 3);
        const double error = meanDifference(decoded, expected, w, 0, h);
        // The limit leaves room for coding losses. Taking one pixel of a detail block would give
        // (0, 240, 80) for (128, 120, 120), 96 off on average, over about a third of the picture.
        QVERIFY2(error < 3, qPrintable(QStringLiteral("mean difference %1").arg(error)));
    }

    // A frame that changed in some rows: only those rows (widened to whole
    // chroma rows; here a coloured band with odd edges) are converted
    // again, and x264 gets the very picture that converting the whole frame
    // gives. A change nobody reports stays unseen, so nothing else was
    // converted.
    void changedRowsGiveTheSamePicture_data()
    {
        QTest::addColumn<int>("srcW");
        QTest::addColumn<int>("srcH");
        QTest::addColumn<int>("maxLong");
        QTest::addColumn<int>("maxShort");
        QTest::newRow("as it is") << 320 << 240 << 1920 << 1080;
        QTest::newRow("halved") << 640 << 480 << 320 << 240;
    }
    void changedRowsGiveTheSamePicture()
    {
        QFETCH(int, srcW);
        QFETCH(int, srcH);
        QFETCH(int, maxLong);
        QFETCH(int, maxShort);
        // Copies the value as it lies in memory: on a little-endian machine 0x2040e0 becomes blue
        // 224, green 64, red 32 and a zero fourth byte.
        auto band = [&](std::vector<uchar> &frame, int top, int bottom, quint32 bgr) {
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < srcW; ++x)
                    std::memcpy(frame.data() + (size_t(y) * srcW + x) * 4, &bgr, 4);
        };
        // The same three steps told in two ways: mended reports the changed rows, whole has every
        // frame converted in full.
        std::vector<Step> mended(3), whole(3);
        paintSmooth(whole[0].frame, srcW, srcH);
        mended[0].frame = whole[0].frame;
        whole[1].frame = whole[0].frame;
        // Rows 39 to 52 touch chroma rows 19 to 26, so at full size rows 38 to 53 must be
        // converted. Halved, they touch output rows 19 to 26 and chroma rows 9 to 13, which is
        // source rows 36 to 55. The unreported band starts well below either range, at 101.
        band(whole[1].frame, 39, 53, 0x2040e0);
        mended[1].frame = whole[1].frame;
        band(mended[1].frame, 101, 139, 0x000000); // not reported
        mended[1].top = 39;
        mended[1].bottom = 53;
        // Still holds the unreported band, which whole never gets, so converting too much in this
        // step would show as well.
        mended[2].frame = mended[1].frame;
        // Zero, not -1, so encodeSteps() still calls encodeChangedRows(). Even an empty range has
        // to produce a frame, or the stream comes back empty.
        mended[2].top = mended[2].bottom = 0; // nothing changed since
        whole[2].frame = whole[1].frame;

        FFEncoder a, b;
        QCOMPARE(a.init(srcW, srcH, nullptr, 20, maxLong, maxShort), 0);
        QCOMPARE(b.init(srcW, srcH, nullptr, 20, maxLong, maxShort), 0);
        QVERIFY(!encodeSteps(a, mended).isEmpty());
        QVERIFY(!encodeSteps(b, whole).isEmpty());
        // The streams themselves are not compared, only the pictures the encoders hold after the
        // last step. Both encoders stay open while these pointers are used.
        const AVFrame *pa = a.picture(), *pb = b.picture();
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? a.dstWidth() / 2 : a.dstWidth(), h = plane ? a.dstHeight() / 2 : a.dstHeight();
            // Compared row by row and only over the visible width, since the bytes that pad a row
            // may differ.
            for (int y = 0; y < h; ++y)
                QVERIFY2(std::memcmp(pa->data[plane] + y * pa->linesize[plane], pb->data[plane] + y * pb->linesize[plane],
                                     size_t(w)) == 0,
                         qPrintable(QStringLiteral("plane %1 row %2").arg(plane).arg(y)));
        }
    }

    void sizeAndRateRules_data()
    {
        // The limits apply to the long and the short side, not to width and height. The rate
        // follows the source area: 5.5 bits a pixel up to 1296000 pixels, the fixed 5242880 for
        // the larger sizes here below 3840x2160. Unless a rate control is given, the maximum is
        // 0.7 of the rate and the buffer half of it, fractions dropped: 1023 x 767 x 5.5 =
        // 4315525.5 gives 4315525, 3020867 and 2157762.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("maxLong");
        QTest::addColumn<int>("maxShort");
        QTest::addColumn<bool>("rateGiven");
        QTest::addColumn<int>("dstW");
        QTest::addColumn<int>("dstH");
        QTest::addColumn<qint64>("bitRate");
        QTest::addColumn<qint64>("maxRate");
        QTest::addColumn<int>("bufferSize");
        // name: source into limits
        QTest::newRow("1920x1080 into 1280x720") << 1920 << 1080 << 1280 << 720 << false << 1280 << 720
                                                 << qint64(5242880) << qint64(3670016) << 2621440;
        QTest::newRow("portrait of the same area is not scaled")
            << 1080 << 1920 << 1920 << 1080 << false << 1080 << 1920 << qint64(5242880) << qint64(3670016) << 2621440;
        QTest::newRow("2560x1440 into 1920x1080") << 2560 << 1440 << 1920 << 1080 << false << 1920 << 1080
                                                  << qint64(5242880) << qint64(3670016) << 2621440;
        QTest::newRow("2560x1600 into 1920x1080") << 2560 << 1600 << 1920 << 1080 << false << 1728 << 1080
                                                  << qint64(5242880) << qint64(3670016) << 2621440;
        QTest::newRow("1366x768 fits") << 1366 << 768 << 1920 << 1080 << false << 1366 << 768 << qint64(5769984)
                                       << qint64(4038988) << 2884992;
        // The long side needs the stronger scaling, 1280 / 1366, which makes the height 719.6 and
        // then 720. The rate stays that of the 1366x768 source.
        QTest::newRow("1366x768 into 1280x720, height rounded up to even")
            << 1366 << 768 << 1280 << 720 << false << 1280 << 720 << qint64(5769984) << qint64(4038988) << 2884992;
        QTest::newRow("odd sides rounded up") << 1023 << 767 << 1920 << 1080 << false << 1024 << 768
                                              << qint64(4315525) << qint64(3020867) << 2157762;
        QTest::newRow("1280x720 at 5.5 bits a pixel") << 1280 << 720 << 1920 << 1080 << false << 1280 << 720
                                                      << qint64(5068800) << qint64(3548160) << 2534400;
        QTest::newRow("1440x900 is the last per-pixel area") << 1440 << 900 << 1920 << 1080 << false << 1440 << 900
                                                             << qint64(7128000) << qint64(4989600) << 3564000;
        QTest::newRow("one pixel more is the fixed rate") << 1441 << 900 << 1920 << 1080 << false << 1442 << 900
                                                          << qint64(5242880) << qint64(3670016) << 2621440;
        QTest::newRow("3840x2160 rate from the source, not the output")
            << 3840 << 2160 << 1920 << 1080 << false << 1920 << 1080 << qint64(13631488) << qint64(9542041) << 6815744;
        // The sides need 1280 / 1920 and 720 / 1200; the smaller factor, 0.6, wins and keeps both
        // within the limits: 720 x 1152.
        QTest::newRow("portrait scaled") << 1200 << 1920 << 1280 << 720 << false << 720 << 1152 << qint64(5242880)
                                         << qint64(3670016) << 2621440;
        QTest::newRow("square scaled by the short side") << 1000 << 1000 << 1280 << 720 << false << 720 << 720
                                                         << qint64(5500000) << qint64(3850000) << 2750000;
        QTest::newRow("rate control given") << 1920 << 1080 << 1920 << 1080 << true << 1920 << 1080
                                            << qint64(5242880) << qint64(5242880) << 5242880;
    }
    void sizeAndRateRules()
    {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, maxLong);
        QFETCH(int, maxShort);
        QFETCH(bool, rateGiven);
        // Plans without opening an encoder, so large sizes cost nothing here. QTEST fetches the
        // expected columns by name itself.
        const FFEncoder::Plan p = FFEncoder::plan(w, h, rateGiven, 25, maxLong, maxShort);
        QTEST(p.dstWidth, "dstW");
        QTEST(p.dstHeight, "dstH");
        QTEST(p.bitRate, "bitRate");
        QTEST(p.maxRate, "maxRate");
        QTEST(p.bufferSize, "bufferSize");
    }

    void frameRateIsCappedAt20()
    {
        FFEncoder encoder;
        QCOMPARE(encoder.init(640, 360, nullptr, 25, 1920, 1080), 0);
        // Belongs to the encoder, so it is fetched again after the close() and the second init()
        // below.
        const AVCodecContext *c = encoder.codecContext();
        QVERIFY(c);
        QCOMPARE(c->time_base.num, 1);
        QCOMPARE(c->time_base.den, 20);
        // The distance between key frames is the frame rate times 43200, twelve hours of frames:
        // 20 gives 864000, and 15 further down gives 648000.
        QCOMPARE(c->gop_size, 864000);
        QCOMPARE(c->keyint_min, 20);
        QCOMPARE(c->max_b_frames, 0);
        QCOMPARE(c->refs, 1);
        // 640 x 5.5 x 360 = 1267200 bit/s; x264 takes it in whole kbit/s.
        QCOMPARE(c->bit_rate, qint64(1267000));
        // Slice threads share out one picture; frame threads would hold pictures back, and each
        // encode() is expected to return its own frame.
        QCOMPARE(c->thread_type, FF_THREAD_SLICE);
        // Keeps the parameter sets out of the key frames, which is why the header is fetched
        // separately.
        QVERIFY(c->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
        QVERIFY(c->flags & AV_CODEC_FLAG_LOW_DELAY);
        QCOMPARE(encoder.srcWidth(), 640);
        QCOMPARE(encoder.dstHeight(), 360);
        encoder.close();

        // The same object can be opened again after close(). A rate below the cap is kept as it
        // is.
        QCOMPARE(encoder.init(640, 360, nullptr, 15, 1920, 1080), 0);
        QCOMPARE(encoder.codecContext()->time_base.den, 15);
        QCOMPARE(encoder.codecContext()->gop_size, 648000);
        encoder.close();
    }

    void closedOrFailedEncoderIsHarmless()
    {
        std::vector<uchar> frame(64 * 64 * 4), out(IScreenEncoder::OutputBufferSize);
        // A mark to see who writes the length: a refused encode() must leave the 7, while
        // getHeader() on a closed encoder succeeds and sets it to 0.
        int length = 7;
        FFEncoder encoder;
        QVERIFY(encoder.encode(frame.data(), out.data(), &length, 0) < 0);
        QCOMPARE(length, 7);
        QCOMPARE(encoder.getHeader(out.data(), &length), 0);
        QCOMPARE(length, 0);
        QCOMPARE(encoder.close(), 0);
        QCOMPARE(encoder.close(), 0);

        // A zero side and zero limits are both refused, and after that encode() must fail just as
        // it does before any init().
        QVERIFY(encoder.init(0, 360, nullptr, 25, 1920, 1080) != 0);
        QVERIFY(encoder.init(640, 360, nullptr, 25, 0, 0) != 0);
        QVERIFY(encoder.encode(frame.data(), out.data(), &length, 0) < 0);

        // Earlier failures do not spoil the object. The size has to match the 64 x 64 x 4 bytes of
        // the frame, since encode() is not told how long the buffer is.
        QCOMPARE(encoder.init(64, 64, nullptr, 25, 1920, 1080), 0);
        QCOMPARE(encoder.encode(frame.data(), out.data(), &length, 0), 0);
        QCOMPARE(encoder.close(), 0);
        QCOMPARE(encoder.close(), 0);
        QVERIFY(encoder.encode(frame.data(), out.data(), &length, 0) < 0);
    }

    void streamDecodesFrameByFrame_data()
    {
        // Limits and source are chosen so that the rows cover real scaling, a stretch by one pixel
        // each way, and no scaling.
        QTest::addColumn<int>("srcW");
        QTest::addColumn<int>("srcH");
        QTest::addColumn<int>("maxLong");
        QTest::addColumn<int>("maxShort");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("dstW");
        QTest::addColumn<int>("dstH");
        QTest::newRow("scaled 960x540 into 640x360") << 960 << 540 << 640 << 360 << 200 << 640 << 360;
        QTest::newRow("odd 1023x767, stretched") << 1023 << 767 << 1920 << 1080 << 20 << 1024 << 768;
        QTest::newRow("1366x768 as it is, our converter") << 1366 << 768 << 1920 << 1080 << 30 << 1366 << 768;
    }
    void streamDecodesFrameByFrame()
    {
        const QString ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffprobe.isEmpty() || ffmpeg.isEmpty())
            QSKIP("needs ffprobe and ffmpeg (package ffmpeg)");
        QFETCH(int, srcW);
        QFETCH(int, srcH);
        QFETCH(int, maxLong);
        QFETCH(int, maxShort);
        QFETCH(int, frames);
        QFETCH(int, dstW);
        QFETCH(int, dstH);

        FFEncoder encoder;
        QCOMPARE(encoder.init(srcW, srcH, nullptr, 25, maxLong, maxShort), 0);
        QCOMPARE(encoder.dstWidth(), dstW);
        QCOMPARE(encoder.dstHeight(), dstH);

        std::vector<uchar> out(IScreenEncoder::OutputBufferSize);
        int length = 0;
        QCOMPARE(encoder.getHeader(out.data(), &length), 0);
        const QByteArray header(reinterpret_cast<const char *>(out.data()), length);
        // The header holds exactly one sequence and one picture parameter set, in this order and
        // with nothing else, each behind a four-byte start code.
        QCOMPARE(nalTypes(header), (QList<int>{7, 8}));

        QByteArray body;
        std::vector<uchar> frame(size_t(srcW) * srcH * 4);
        for (int n = 0; n < frames; ++n) {
            paintFrame(frame, srcW, srcH, n);
            length = 0;
            // The last argument is set for the first frame only; ffprobe must later find exactly
            // that frame marked as a key frame.
            QCOMPARE(encoder.encode(frame.data(), out.data(), &length, n == 0), 0);
            QVERIFY2(length > 0, qPrintable(QStringLiteral("frame %1 gave no output").arg(n)));
            body.append(reinterpret_cast<const char *>(out.data()), length);
        }
        encoder.close();
        // Frames never repeat the parameter sets: only the header has them.
        QVERIFY(!nalTypes(body).contains(7));

        QTemporaryDir dir;
        const QString framesOnly = dir.filePath(QStringLiteral("frames.h264"));
        const QString stream = dir.filePath(QStringLiteral("stream.h264"));
        QFile f1(framesOnly), f2(stream);
        QVERIFY(f1.open(QIODevice::WriteOnly) && f1.write(body) == body.size());
        QVERIFY(f2.open(QIODevice::WriteOnly) && f2.write(header + body) == header.size() + body.size());
        // Both files are closed before ffmpeg and ffprobe open them, so nothing is left in a
        // buffer.
        f1.close();
        f2.close();

        // Without the header the frames cannot be decoded: the parameter
        // sets travel only there, and the decoder reads them as such.
        Run r = run(ffmpeg, {"-v", "error", "-i", framesOnly, "-f", "null", "-"});
        QVERIFY(r.exitCode != 0);
        // The trace_headers filter writes each header field to the error output at normal log
        // level, so this call must not pass "-v error". With "-c copy" nothing is decoded.
        r = run(ffmpeg, {"-hide_banner", "-i", stream, "-c", "copy", "-bsf:v", "trace_headers", "-f", "null", "-"});
        QCOMPARE(r.exitCode, 0);
        QStringList units;
        int widthInMbs = -1, heightInMbs = -1;
        for (const QString &line : r.err.split(QLatin1Char('\n'))) {
            // A trace line begins with the filter's name in square brackets; what follows the
            // first closing bracket is the name of the unit.
            if (line.endsWith(QLatin1String("Parameter Set")))
                units.append(line.section(QLatin1Char(']'), 1).trimmed());
            // Only the first match counts. The field stores the number of macroblocks less one: 39
            // means 40 of them, 640 pixels.
            if (widthInMbs < 0 && line.contains(QLatin1String("pic_width_in_mbs_minus1")))
                widthInMbs = line.section(QLatin1Char('='), -1).trimmed().toInt() + 1;
            if (heightInMbs < 0 && line.contains(QLatin1String("pic_height_in_map_units_minus1")))
                heightInMbs = line.section(QLatin1Char('='), -1).trimmed().toInt() + 1;
        }
        // Only the first two units are compared, as the trace may list the parameter sets more
        // than once.
        QCOMPARE(units.mid(0, 2), (QStringList{"Sequence Parameter Set", "Picture Parameter Set"}));
        // Coded sizes are whole macroblocks of 16, rounded up: 1366 needs 86 of them and 360 needs
        // 23. The cropping to the true size is checked through ffprobe below.
        QCOMPARE(widthInMbs, (dstW + 15) / 16);
        QCOMPARE(heightInMbs, (dstH + 15) / 16);

        // Every frame decodes at that size; one key frame, first.
        r = run(ffprobe, {"-v", "error", "-show_entries", "frame=key_frame,pict_type,width,height", "-of", "csv=p=0",
                          stream});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), frames);
        for (int n = 0; n < lines.size(); ++n) {
            // ffprobe prints the fields in its own order, not in the order asked for: key frame,
            // width, height, picture type. value() gives an empty text for a missing field, so a
            // short line fails the comparison.
            const QStringList f = lines.at(n).split(QLatin1Char(','));
            QCOMPARE(f.value(1), QString::number(dstW));
            QCOMPARE(f.value(2), QString::number(dstH));
            QCOMPARE(f.value(0), QString(n == 0 ? "1" : "0"));
            if (n == 0)
                QCOMPARE(f.value(3), QStringLiteral("I"));
        }
        r = run(ffmpeg, {"-v", "error", "-i", stream, "-f", "null", "-"});
        QCOMPARE(r.exitCode, 0);
        // ffmpeg can report damage and still exit with 0, so its error output has to be empty as
        // well.
        QVERIFY2(r.err.trimmed().isEmpty(), qPrintable(r.err));

        // The colours survive: the first frame's block (blue 250, green 30,
        // red 40 at x 0-119, y 100-219 of the source) decodes as that colour.
        const QString rgb = dir.filePath(QStringLiteral("first.rgb"));
        r = run(ffmpeg, {"-v", "error", "-i", stream, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", rgb});
        QCOMPARE(r.exitCode, 0);
        QFile decoded(rgb);
        QVERIFY(decoded.open(QIODevice::ReadOnly));
        const QByteArray pixels = decoded.readAll();
        QCOMPARE(pixels.size(), dstW * dstH * 3);
        // The middle of the block, (60, 160), carried over to the output size: in the 960x540 row
        // it is (40, 106). There it is well away from the edges, which scaling and coding blur.
        const int cx = 60 * dstW / srcW, cy = 160 * dstH / srcH;
        const uchar *p = reinterpret_cast<const uchar *>(pixels.constData()) + (size_t(cy) * dstW + cx) * 3;
        // The decoded bytes are red, green, blue, the reverse of what paintFrame() writes. The
        // margin of 8 allows for the rounding of the colour conversion and the coding losses.
        QVERIFY2(qAbs(p[0] - 40) <= 8 && qAbs(p[1] - 30) <= 8 && qAbs(p[2] - 250) <= 8,
                 qPrintable(QStringLiteral("decoded %1 %2 %3").arg(p[0]).arg(p[1]).arg(p[2])));
    }
};

// No slot opens a window, so the program runs without a display; it still gets the application
// object for QProcess.
QTEST_GUILESS_MAIN(TestFFEncoder)
#include "tst_ffencoder.moc"
