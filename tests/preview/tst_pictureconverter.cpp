// The preview's picture conversion: decoded YUV pictures to the 32-bit RGB
// pixels that are painted, at the picture's size, at half of it (our own
// converter) and at any other size (libswscale), whole or one part at a time.

#include "preview/pictureconverter.h"

#include <QtTest>

#include <cmath>
#include <random>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace {

// unique_ptr calls this only for a non-null frame. av_frame_free wants the address of the pointer
// so that it can null it; here that is the by-value parameter, which is gone right after.
struct FrameDeleter {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

// A picture with random samples (or one colour when `flat`), its planes
// padded as a decoder pads them.
FramePtr makeFrame(int width, int height, AVPixelFormat format, unsigned seed, bool flat = false)
{
    // Format, width and height must be set before av_frame_get_buffer, which works out the plane
    // sizes from them. An allocation failure gives a null pointer, which the caller has to check.
    FramePtr f(av_frame_alloc());
    f->format = format;
    f->width = width;
    f->height = height;
    if (av_frame_get_buffer(f.get(), 32) < 0)
        return nullptr;
    // The generator is seeded with a fixed number, so a test row sees the same samples on every
    // run and a failing pixel can be reproduced.
    std::mt19937 random(seed);
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma sides are halved and rounded up, as 4:2:0 stores them: a 37 x 23 picture has 19 x
        // 12 chroma samples, the last column and row each covering half a block.
        const int w = plane ? (width + 1) / 2 : width, h = plane ? (height + 1) / 2 : height;
        // One value is drawn per plane, so a flat picture is one colour but its Y, U and V are
        // drawn separately.
        const uchar value = uchar(random());
        // Rows are stepped by linesize, not by width, because the buffer's alignment can make a
        // row longer than its samples.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f->data[plane][y * f->linesize[plane] + x] = flat ? value : uchar(random());
    }
    return f;
}

// BT.601 in floating point, as the textbook gives it.
QRgb reference(double y, double u, double v, bool fullRange)
{
    // The results are unclamped channels and may lie far outside 0 to 255 until the lambda below
    // limits them.
    double r, g, b;
    if (fullRange) {
        r = y + 1.402 * (v - 128);
        g = y - 0.344136 * (u - 128) - 0.714136 * (v - 128);
        b = y + 1.772 * (u - 128);
    } else {
        // Limited range luma runs from 16 to 235, and the factor stretches it to the full scale:
        // 16 gives 0, and 235 gives 219 * 1.164383, which is 255 after rounding.
        const double l = 1.164383 * (y - 16);
        r = l + 1.596027 * (v - 128);
        g = l - 0.391762 * (u - 128) - 0.812968 * (v - 128);
        b = l + 2.017232 * (u - 128);
    }
    // Clamping comes before rounding: limited range luma 255 with neutral chroma gives 278.3 and
    // ends as 255.
    auto c = [](double x) { return int(std::lround(std::clamp(x, 0.0, 255.0))); };
    return qRgb(c(r), c(g), c(b));
}

// The largest difference in one colour channel, not a sum over the three, so a limit of 1 allows
// each channel to be off by one step. Alpha takes no part.
int maxDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Converts the whole picture into an image of exactly the target's size. Magenta is put in first,
// so pixels the converter leaves out hold a known colour and not leftover memory. A refused
// conversion comes back as a null image.
QImage convertWhole(PictureConverter &converter, const AVFrame *frame, QSize target)
{
    QImage image(target, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    if (!converter.convert(frame, target, QRect(QPoint(0, 0), target), image.bits(), image.bytesPerLine()))
        return QImage();
    return image;
}

} // namespace

// QtTest runs the private slots as tests. A slot with a matching _data slot runs once for each row
// of that table, and each QFETCH must name a column and its type exactly as addColumn declared
// them. Pixel formats travel through the tables as int and are cast back where a frame is made.
class TestPictureConverter : public QObject {
    Q_OBJECT

private slots:
    void directPaths_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("fullRange");
        QTest::newRow("same size") << QSize(64, 36) << QSize(64, 36) << false;
        // At odd sides the last column and row have a chroma sample of their own: pixel 36 of a
        // row uses chroma sample 18, the last of 19.
        QTest::newRow("same size, odd sides") << QSize(37, 23) << QSize(37, 23) << false;
        QTest::newRow("half size") << QSize(64, 36) << QSize(32, 18) << false;
        // 25 pixels is one more than a multiple of 4 and of 8, so a loop over whole vectors leaves
        // a remainder to be converted in another way.
        QTest::newRow("half size, a row not of whole vectors") << QSize(50, 22) << QSize(25, 11) << false;
        QTest::newRow("same size, full range") << QSize(40, 10) << QSize(40, 10) << true;
        QTest::newRow("half size, full range") << QSize(40, 10) << QSize(20, 5) << true;
    }

    // Every pixel against the textbook formulas: at the same size each
    // pixel takes its own luma and its block's chroma; at half size the
    // rounded average of its 2 x 2 luma block and the chroma sample of
    // that block. Within one step of rounding; the fourth byte is 0xff.
    void directPaths()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(bool, fullRange);
        const FramePtr frame = makeFrame(source.width(), source.height(),
                                         fullRange ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P, 11);
        QVERIFY(frame);
        // Checked first, so that the limit of one step below is applied to a picture and target
        // that the converter says it handles directly.
        QVERIFY(PictureConverter::hasDirectPath(frame.get(), target));
        PictureConverter converter;
        const QImage image = convertWhole(converter, frame.get(), target);
        QVERIFY(!image.isNull());
        // The table holds only equal sizes and exact halves, so any difference means half size. A
        // row with another ratio would need its own expected values.
        const bool half = target != source;
        auto sample = [&](int plane, int x, int y) { return int(frame->data[plane][y * frame->linesize[plane] + x]); };
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                double luma;
                int u, v;
                if (half) {
                    // The division is done on integers before the result becomes a double: samples
                    // 10, 10, 11 and 11 give (42 + 2) / 4 = 11, so a mean of 10.5 is rounded up.
                    luma = (sample(0, 2 * x, 2 * y) + sample(0, 2 * x + 1, 2 * y) + sample(0, 2 * x, 2 * y + 1)
                            + sample(0, 2 * x + 1, 2 * y + 1) + 2) / 4;
                    // The chroma planes of 4:2:0 already have half the picture's sides, so target
                    // and chroma coordinates are the same.
                    u = sample(1, x, y);
                    v = sample(2, x, y);
                } else {
                    luma = sample(0, x, y);
                    u = sample(1, x / 2, y / 2);
                    v = sample(2, x / 2, y / 2);
                }
                const QRgb got = image.pixel(x, y);
                const QRgb want = reference(luma, u, v, fullRange);
                // QFAIL returns from the test, so a row reports its first wrong pixel only, with
                // both values in hexadecimal.
                if (maxDifference(got, want) > 1 || qAlpha(got) != 0xff)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got, 8, 16)
                                         .arg(want, 8, 16)));
            }
        }
    }

    // At the picture's own size the colours are libswscale's (which
    // converted every picture before), within the rounding of each (the
    // random samples include colours far outside RGB, where both clip).
    void sameSizeAgreesWithLibswscale()
    {
        const FramePtr frame = makeFrame(96, 54, AV_PIX_FMT_YUV420P, 5);
        PictureConverter converter;
        const QImage ours = convertWhole(converter, frame.get(), QSize(96, 54));
        QImage theirs(96, 54, QImage::Format_RGB32);
        // BGRA names the byte order in memory, which is how the 0xffRRGGBB words of Format_RGB32
        // lie on a little-endian machine. SWS_POINT asks for the nearest sample without blending,
        // matching the unblended chroma that directPaths expects.
        SwsContext *sws = sws_getContext(96, 54, AV_PIX_FMT_YUV420P, 96, 54, AV_PIX_FMT_BGRA, SWS_POINT, nullptr,
                                         nullptr, nullptr);
        QVERIFY(sws);
        uint8_t *planes[] = {theirs.bits()};
        const int strides[] = {int(theirs.bytesPerLine())};
        sws_scale(sws, frame->data, frame->linesize, 0, 54, planes, strides);
        sws_freeContext(sws);
        // The worst difference of the whole picture is collected before judging, so a failure
        // message shows how far apart the two converters are.
        int worst = 0;
        for (int y = 0; y < 54; ++y)
            for (int x = 0; x < 96; ++x)
                worst = std::max(worst, maxDifference(ours.pixel(x, y), theirs.pixel(x, y)));
        QVERIFY2(worst <= 3, qPrintable(QString::number(worst)));
    }

    void parts_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("format");
        QTest::newRow("half size") << QSize(64, 36) << QSize(32, 18) << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("same size") << QSize(33, 17) << QSize(33, 17) << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("scaled by libswscale") << QSize(64, 36) << QSize(40, 30) << int(AV_PIX_FMT_YUV420P);
        // 65 / 2 is 32 in whole numbers, but 32 x 18 is not the exact half of 65 x 37: the last
        // column and row have no complete 2 x 2 block.
        QTest::newRow("half size of odd sides: libswscale") << QSize(65, 37) << QSize(32, 18)
                                                            << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("other format: libswscale") << QSize(64, 36) << QSize(64, 36) << int(AV_PIX_FMT_YUV444P);
    }

    // A part (as a window repaints one region) is exactly that region of
    // the whole picture, written where asked and nowhere else.
    void parts()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, format);
        const FramePtr frame = makeFrame(source.width(), source.height(), AVPixelFormat(format), 3);
        QVERIFY(frame);
        PictureConverter converter;
        // The whole picture from the same converter is the standard for its parts, so this test is
        // about position and consistency; the colours themselves are checked in the other tests.
        const QImage whole = convertWhole(converter, frame.get(), target);
        QVERIFY(!whole.isNull());
        const QRect all(QPoint(0, 0), target);
        // Parts must lie inside the target, since convert refuses others. The fixed 17 x 5 part at
        // (3, 2) reaches pixel (19, 6), so a new row needs a target of at least 20 x 7. Odd left
        // and top edges start in the middle of a chroma block at the same size.
        const QList<QRect> parts{all, QRect(1, 1, 1, 1), QRect(3, 2, 17, 5), QRect(0, target.height() - 1,
                                                                                      target.width(), 1),
                                 QRect(target.width() - 9, 0, 9, target.height())};
        for (const QRect &part : parts) {
            // The part goes into a bigger picture at (5, 4), its stride larger.
            QImage canvas(target + QSize(12, 9), QImage::Format_RGB32);
            // Magenta marks what was not written. The canvas keeps a border on all sides of even
            // the largest part: 5 pixels left, 4 above, 7 right and 5 below.
            canvas.fill(Qt::magenta);
            // Four rows down and five 4-byte pixels in: for a canvas 44 pixels wide that is 4 *
            // 176 + 20 = 724 bytes.
            uchar *at = canvas.bits() + 4 * canvas.bytesPerLine() + 5 * 4;
            // The pointer is where the part's own top-left pixel goes, not where the picture's
            // would be.
            QVERIFY(converter.convert(frame.get(), target, part, at, canvas.bytesPerLine()));
            for (int y = 0; y < canvas.height(); ++y) {
                for (int x = 0; x < canvas.width(); ++x) {
                    // Maps a canvas pixel back to the picture. For the part at (3, 2), canvas (5,
                    // 4) is picture pixel (3, 2) and canvas (21, 8) is its last one, (19, 6).
                    const QPoint inPart(x - 5 + part.left(), y - 4 + part.top());
                    const bool written = x >= 5 && y >= 4 && part.contains(inPart);
                    const QRgb want = written ? whole.pixel(inPart) : QColor(Qt::magenta).rgb();
                    if (canvas.pixel(x, y) != want)
                        QFAIL(qPrintable(QStringLiteral("part %1,%2 %3x%4: canvas pixel %5,%6")
                                             .arg(part.x())
                                             .arg(part.y())
                                             .arg(part.width())
                                             .arg(part.height())
                                             .arg(x)
                                             .arg(y)));
                }
            }
        }
    }

    // Whatever the road, one colour comes out as that colour.
    void flatColourEveryRoad_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<int>("format");
        QTest::newRow("same size") << QSize(48, 32) << QSize(48, 32) << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("half size") << QSize(48, 32) << QSize(24, 16) << int(AV_PIX_FMT_YUV420P);
        // Neither the same size nor half of it, as with the reduced row below, so these two
        // targets need real scaling.
        QTest::newRow("enlarged") << QSize(48, 32) << QSize(100, 70) << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("full range, reduced") << QSize(48, 32) << QSize(30, 20) << int(AV_PIX_FMT_YUVJ420P);
    }

    void flatColourEveryRoad()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(int, format);
        const FramePtr frame = makeFrame(source.width(), source.height(), AVPixelFormat(format), 9, true);
        const bool fullRange = format == AV_PIX_FMT_YUVJ420P;
        // The picture is flat, so the first sample of each plane stands for all of it, and scaling
        // has nothing to blend but equal values.
        const QRgb want = reference(frame->data[0][0], frame->data[1][0], frame->data[2][0], fullRange);
        PictureConverter converter;
        const QImage image = convertWhole(converter, frame.get(), target);
        QVERIFY(!image.isNull());
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x)
                QVERIFY2(maxDifference(image.pixel(x, y), want) <= 3,
                         qPrintable(QStringLiteral("%1,%2: %3 instead of %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(image.pixel(x, y), 8, 16)
                                        .arg(want, 8, 16)));
    }

    // Every size a window may be painted at, through every road: the whole
    // picture and its bottom-right pixel, each into a buffer of exactly its
    // size followed by guard bytes, which must stay as they were.
    // (libswscale's vector code writes whole blocks of pixels: into a
    // caller's buffer of a 2-pixel row it wrote 8 bytes too many.)
    void nothingWrittenPastThePart_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("format");
        QTest::newRow("4:2:0, 64 x 36") << QSize(64, 36) << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("4:2:0, odd sides") << QSize(65, 37) << int(AV_PIX_FMT_YUV420P);
        // The one 4:2:0 source here whose same size (2 x 2) and half size (1 x 1) both fall among
        // the targets tried; the larger sources are only scaled by other ratios.
        QTest::newRow("4:2:0, 2 x 2") << QSize(2, 2) << int(AV_PIX_FMT_YUV420P);
        QTest::newRow("4:4:4, 2 x 2") << QSize(2, 2) << int(AV_PIX_FMT_YUV444P);
        QTest::newRow("full range 4:2:0, 1920 x 1080") << QSize(1920, 1080) << int(AV_PIX_FMT_YUVJ420P);
    }
    void nothingWrittenPastThePart()
    {
        QFETCH(QSize, source);
        QFETCH(int, format);
        const FramePtr frame = makeFrame(source.width(), source.height(), AVPixelFormat(format), 7);
        QVERIFY(frame);
        constexpr int Guard = 256;
        constexpr uchar Unwritten = 0xa5;
        PictureConverter converter;
        QStringList overruns;
        int sizes = 0;
        for (int width = 1; width <= 140; ++width) {
            for (int height = 1; height <= 10; ++height) {
                const QSize target(width, height);
                const QRect whole(QPoint(0, 0), target);
                for (const QRect &part : {whole, QRect(width - 1, height - 1, 1, 1)}) {
                    // The stride is exactly the part's row, with no padding to absorb an excess:
                    // bytes written beyond the last row land straight in the guard. A one-pixel
                    // part has 4 bytes of its own and 256 of guard.
                    const qsizetype stride = qsizetype(part.width()) * 4;
                    std::vector<uchar> pixels(size_t(stride * part.height() + Guard), Unwritten);
                    QVERIFY(converter.convert(frame.get(), target, part, pixels.data(), stride));
                    int furthest = 0;
                    for (int i = 0; i < Guard; ++i) {
                        // Keeps the highest changed position, so gaps in an overrun do not matter:
                        // if guard byte 7 is the last one changed, the overrun is 8 bytes.
                        if (pixels[pixels.size() - Guard + i] != Unwritten)
                            furthest = i + 1;
                    }
                    // Overruns are gathered and not failed at once, so that the message can show
                    // how widespread they are.
                    if (furthest > 0)
                        overruns << QStringLiteral("%1x%2 part %3x%4: %5 bytes past the end")
                                        .arg(width)
                                        .arg(height)
                                        .arg(part.width())
                                        .arg(part.height())
                                        .arg(furthest);
                }
                ++sizes;
            }
        }
        // The count of sizes reaches 140 * 10 = 1400 in each row. Only the first five overruns are
        // spelled out, to keep the message readable.
        QVERIFY2(overruns.isEmpty(), qPrintable(QStringLiteral("%1 of %2 sizes written past: %3")
                                                    .arg(overruns.size())
                                                    .arg(sizes)
                                                    .arg(overruns.mid(0, 5).join(QLatin1String("; ")))));
    }

    void refusesWhatCannotBeWritten()
    {
        const FramePtr frame = makeFrame(16, 16, AV_PIX_FMT_YUV420P, 1);
        PictureConverter converter;
        // Exactly a 16 x 16 picture of 4-byte pixels, with 64 bytes to a row, so the buffer itself
        // gives no ground for refusal.
        uchar pixels[16 * 16 * 4];
        QVERIFY(!converter.convert(nullptr, QSize(16, 16), QRect(0, 0, 16, 16), pixels, 64));
        // Columns 8 to 16 are asked for, and the last one of the picture is 15.
        QVERIFY(!converter.convert(frame.get(), QSize(16, 16), QRect(8, 8, 9, 1), pixels, 64)); // beyond the picture
        QVERIFY(!converter.convert(frame.get(), QSize(16, 16), QRect(), pixels, 64));
    }
};

// Runs with a QCoreApplication only, which is enough as QImage and QColor need no window system.
QTEST_GUILESS_MAIN(TestPictureConverter)
#include "tst_pictureconverter.moc"
