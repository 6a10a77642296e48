// The snapshot preview: how pictures are put back together from their
// datagrams (a table of sequences, the damaged and endless ones included),
// and the window against the receiver simulator, which answers every
// "getScreenCap" request with a JPEG of one colour in three datagrams: the
// picture shown, the requests and their beat, the stop, the refusals while
// the receiver forbids input, and the geometry of a rotation it reports.

#include "preview/desktop_eventhelper.h"
#include "preview/desktop_preview.h"
#include "preview/desktop_preview_toolbar.h"
#include "preview/imageloader.h"
#include "preview/previewnotice.h"
#include "preview/screencapwire.h"
#include "preview/snapshotdecoder.h"
#include "preview/snapshotreassembler.h"
#include "tests/preview/recordingnotice.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/looks.h"
#include "tests/support/receiversim.h"
#include "tests/support/screenshot.h"
#include "tests/support/testenv.h"
#include "tests/widgetkit/fakescreens.h"
#include "widgetkit/fontsubstitutes.h"
#include "widgetkit/mylineedit.h"

#include <QBuffer>
#include <QtEndian>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>
#include <functional>
#include <optional>

namespace {

const QString Box = QStringLiteral("127.0.0.2");
const QString Pc = QStringLiteral("127.0.0.1");
// The simulator's snapshot: 1920 x 1080 of this colour.
const QColor SnapshotColor(0, 128, 255);

// A picture of `size` bytes whose content names it.
QByteArray pictureBytes(char name, int size = 3000)
{
    return QByteArray(size, name);
}

// `length` is the header's length field when it should differ from the
// bytes that follow.
QByteArray datagram(int index, int last, qint32 total, const QByteArray &part,
                    std::optional<qint32> length = std::nullopt)
{
    ScreenCapPacketHeader h;
    h.type = 1;
    h.total = total;
    h.index = index;
    h.last = last;
    h.length = length.value_or(part.size());
    return h.bytes() + part;
}

// The datagrams of one picture in `parts` pieces.
QByteArrayList split(const QByteArray &picture, int parts)
{
    QByteArrayList out;
    const int step = (picture.size() + parts - 1) / parts;
    for (int i = 0; i < parts; ++i)
        out << datagram(i, parts - 1, picture.size(), picture.mid(i * step, step));
    return out;
}

QByteArrayList without(QByteArrayList datagrams, int index)
{
    datagrams.removeAt(index);
    return datagrams;
}

QByteArrayList replaced(QByteArrayList datagrams, int index, const QByteArray &by)
{
    datagrams[index] = by;
    return datagrams;
}

// A picture of that size in that format, of one colour.
QByteArray encoded(int width, int height, const char *format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(SnapshotColor);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return buffer.data();
}

// PNG chunks carry a CRC-32 (ISO 3309) of their type and data, which a
// PNG decoder checks.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= uchar(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    const QByteArray body = QByteArray(type) + data;
    return bigEndian32(quint32(data.size())) + body + bigEndian32(crc32(body));
}

// A black PNG of one bit a pixel, whatever its size a few kilobytes: its
// rows of zero bytes compress to almost nothing. `rowsHeld`: how many rows
// its data holds, when not all.
QByteArray blackPng(int width, int height, int rowsHeld = -1)
{
    const int row = 1 + (width + 7) / 8; // the filter byte, then the pixels
    const QByteArray rows(qsizetype(row) * (rowsHeld < 0 ? height : rowsHeld), '\0');
    const QByteArray zlib = qCompress(rows, 9).mid(4); // qCompress puts the length first
    const QByteArray ihdr = bigEndian32(quint32(width)) + bigEndian32(quint32(height))
        + QByteArray::fromHex("0100000000"); // 1 bit, grey, deflate, no filter change, not interlaced
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", zlib)
        + pngChunk("IEND", QByteArray());
}

// An icon file (ICO) holding `images` as PNGs, each under the directory
// entry `declared` (sides of 256 are written 0, as the format does).
QByteArray icon(const QList<QPair<QSize, QByteArray>> &images)
{
    auto le16 = [](int v) {
        QByteArray out(2, '\0');
        qToLittleEndian(quint16(v), out.data());
        return out;
    };
    auto le32 = [&](quint32 v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); };
    QByteArray directory = le16(0) + le16(1) + le16(images.size());
    QByteArray data;
    quint32 offset = quint32(6 + 16 * images.size());
    for (const auto &[declared, png] : images) {
        directory += char(declared.width() & 0xFF);
        directory += char(declared.height() & 0xFF);
        directory += QByteArray(2, '\0') + le16(1) + le16(32) + le32(quint32(png.size())) + le32(offset);
        offset += quint32(png.size());
        data += png;
    }
    return directory + data;
}

// A GIF of 2 x 2 pixels of the first colour: header, screen of that size
// with a table of two colours, one image of LZW codes clear, 0, 0, 0 (3
// bits each), 0 and end (4 bits each, the table having grown), trailer.
QByteArray gif()
{
    return QByteArray("GIF89a") + QByteArray::fromHex("02000200800000" "0080ff" "ffffff"
                                                      "2c000000000200020000"
                                                      "02" "03" "040005" "00" "3b");
}

// A JPEG with its start-of-frame segment changed by `change` (given the
// bytes and the position of the segment's marker).
QByteArray jpegWithFrame(const std::function<void(QByteArray &, int)> &change)
{
    QByteArray jpeg = encoded(64, 48, "JPG");
    const int frame = jpeg.indexOf(QByteArray("\xff\xc0", 2));
    if (frame > 0)
        change(jpeg, frame);
    return jpeg;
}

QPushButton *button(QWidget &w, const char *name)
{
    return w.findChild<QPushButton *>(QLatin1String(name));
}

// A toolbar button, with the toolbar opened by a quick click on its handle.
void clickToolbar(QWidget &w, const char *name)
{
    QTest::mouseClick(button(w, "btn_toolbar_handle"), Qt::LeftButton);
    QTest::mouseClick(button(w, name), Qt::LeftButton);
}

// Opens the toolbar with a quick click on its handle and waits until it has
// slid in to the right edge. A click the window judged too slow (the test
// held up between press and release) or a toolbar a late resize put away
// is clicked again.
bool openToolbar(QWidget &w)
{
    const auto *toolbar = w.findChild<desktop_preview_toolbar *>();
    return testenv::processEventsUntil(
        [&] {
            if (!toolbar->isVisible())
                QTest::mouseClick(button(w, "btn_toolbar_handle"), Qt::LeftButton);
            return toolbar->isVisible() && toolbar->geometry().right() == w.width() - 1;
        },
        30000);
}

QPixmap shownPicture(const QLabel *label)
{
    return label->pixmap(Qt::ReturnByValue);
}

bool near(QRgb pixel, const QColor &color)
{
    return qAbs(qRed(pixel) - color.red()) <= 3 && qAbs(qGreen(pixel) - color.green()) <= 3
        && qAbs(qBlue(pixel) - color.blue()) <= 3;
}

} // namespace

class TestSnapshotPreview : public QObject {
    Q_OBJECT

    testenv::ReceiverSim sim;
    QStringList notices;

    QList<QJsonObject> requests(int since)
    {
        sim.sync();
        return sim.events({{"service", "discovery"}, {"event", "screencap_request"}}, since);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        const QJsonObject snapshot{{"width", 1920}, {"height", 1080},
                                   {"color", QJsonArray{SnapshotColor.red(), SnapshotColor.green(),
                                                        SnapshotColor.blue()}}};
        const QJsonObject identity{{"discovery", QJsonObject{{"snapshot", snapshot}}}};
        QVERIFY2(sim.start(QJsonObject{{"identities", QJsonArray{identity}}}), qPrintable(sim.errorString()));
        PreviewNotice::setFactory([this](QWidget *) { return std::make_unique<RecordingNotice>(&notices); });
        installFontSubstitutes();
    }

    void cleanupTestCase()
    {
        PreviewNotice::setFactory(nullptr);
        sim.stop();
    }

    // Sequences of datagrams and the pictures that come out. Every row but
    // the first starts with picture W, which only ends the state of a fresh
    // start (the first picture put together is never shown).
    void reassembly_data()
    {
        QTest::addColumn<QByteArrayList>("datagrams");
        QTest::addColumn<QByteArrayList>("pictures");
        const QByteArray w = pictureBytes('W'), a = pictureBytes('A'), b = pictureBytes('B');
        const QByteArrayList W = split(w, 3), A = split(a, 3), B = split(b, 3);

        QTest::newRow("the first picture is not shown, the second is") << A + B << QByteArrayList{b};
        QTest::newRow("three in order") << W + A + B << QByteArrayList{a, b};
        QTest::newRow("datagram 1 lost: not shown, the next is")
            << W + without(A, 1) + B << QByteArrayList{b};
        QTest::newRow("out of order: not shown, the next is")
            << W + QByteArrayList{A[0], A[2], A[1]} + B << QByteArrayList{b};
        QTest::newRow("last datagram lost: the next picture restarts")
            << W + without(A, 2) + B << QByteArrayList{b};
        QTest::newRow("two datagrams (last = 1) are never shown")
            << W + split(a, 2) + split(a, 2) + B << QByteArrayList{b};
        QTest::newRow("bytes short of the total: not shown")
            << W + replaced(A, 1, datagram(1, 2, 3000, a.mid(1000, 999))) + B << QByteArrayList{b};
        QTest::newRow("another type is ignored")
            << W + QByteArrayList{A[0], QByteArray(A[1]).replace(3, 1, "\x02"), A[1], A[2]}
            << QByteArrayList{a};
        QTest::newRow("shorter than a header: ignored")
            << W + QByteArrayList{A[0], A[1].left(43), QByteArray(), A[1], A[2]} << QByteArrayList{a};
        QTest::newRow("length field beyond the datagram: as lost")
            << W + replaced(A, 1, datagram(1, 2, 3000, a.mid(1000, 1000), 1001)) + B << QByteArrayList{b};
        QTest::newRow("length field huge: as lost")
            << W + replaced(A, 1, datagram(1, 2, 3000, a.mid(1000, 1000), 0x7fffffff)) + B << QByteArrayList{b};
        QTest::newRow("length field negative: as lost")
            << W + replaced(A, 1, datagram(1, 2, 3000, a.mid(1000, 1000), -5)) + B << QByteArrayList{b};
        QTest::newRow("bytes past the length field are not taken")
            << W + replaced(A, 2, datagram(2, 2, 3000, a.mid(2000) + "junk", 1000)) << QByteArrayList{a};
        // The receivers' own rule for a picture the next one cut off: shown
        // only when it holds more than 2500 bytes beyond its total.
        QTest::newRow("cut off 2501 bytes beyond its total: shown as it is")
            << W + QByteArrayList{datagram(0, 5, 499, a.left(1500)), datagram(1, 5, 499, a.left(1500))} + B
            << QByteArrayList{a.left(1500) + a.left(1500), b};
        QTest::newRow("cut off 2500 bytes beyond its total: dropped")
            << W + QByteArrayList{datagram(0, 5, 500, a.left(1500)), datagram(1, 5, 500, a.left(1500))} + B
            << QByteArrayList{b};
        // Numbers at the ends of the range are the receiver's to send.
        QTest::newRow("index at the top of the range, then the next: out of order")
            << W + QByteArrayList{A[0], datagram(0x7fffffff, 2, 3000, a.mid(1000, 1000)), A[1], A[2]} + B
            << QByteArrayList{b};
        QTest::newRow("cut off with the lowest total: shown as it is")
            << W + QByteArrayList{datagram(0, 5, INT_MIN, a.left(1500)), datagram(1, 5, INT_MIN, a.left(1500))} + B
            << QByteArrayList{a.left(1500) + a.left(1500), b};
        QTest::newRow("cut off with the highest total: dropped")
            << W + QByteArrayList{datagram(0, 5, INT_MAX, a.left(1500)), datagram(1, 5, INT_MAX, a.left(1500))} + B
            << QByteArrayList{b};
    }
    void reassembly()
    {
        QFETCH(QByteArrayList, datagrams);
        QFETCH(QByteArrayList, pictures);
        SnapshotReassembler reassembler;
        QByteArrayList shown;
        for (const QByteArray &d : datagrams) {
            if (std::optional<QByteArray> picture = reassembler.feed(d))
                shown << *picture;
        }
        QCOMPARE(shown, pictures);
    }

    // A receiver that never ends its pictures (each a single datagram,
    // last = 0, which only appends) keeps the buffer under its bound, and
    // the pictures after it are shown again.
    void endlessPictureStaysBounded()
    {
        SnapshotReassembler reassembler;
        const QByteArray chunk(60000, 'x');
        int largest = 0;
        for (int i = 0; i < 200; ++i) {
            QVERIFY(!reassembler.feed(datagram(0, 0, chunk.size(), chunk)));
            largest = qMax(largest, reassembler.bufferedBytes());
        }
        QVERIFY2(largest <= SnapshotReassembler::MaxBufferBytes, qPrintable(QString::number(largest)));
        QVERIFY(largest > SnapshotReassembler::MaxBufferBytes - 2 * chunk.size());
        const QByteArray a = pictureBytes('A'), b = pictureBytes('B');
        QByteArrayList shown;
        for (const QByteArray &d : split(a, 3) + split(b, 3)) {
            if (std::optional<QByteArray> picture = reassembler.feed(d))
                shown << *picture;
        }
        // The first ends the pile (its datagram 0 lands on it), the second shows.
        QCOMPARE(shown, QByteArrayList{b});
    }

    // Pictures are judged by their header before they are decoded: beyond
    // 8192 pixels a side they are refused; wider than the target they are
    // brought down to it.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QSize>("image"); // invalid: refused
        const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
        // The header of a PNG 16000 pixels square, one bit each: all the
        // decoder may read of it.
        const QByteArray bombHeader = signature + QByteArray::fromHex("0000000d49484452"
                                                                      "00003e8000003e800100000000"
                                                                      "6905e273");
        const QByteArray png = encoded(64, 48, "PNG");
        QTest::newRow("wider than the target: brought down") << encoded(1920, 1080, "JPG") << QSize(960, 540);
        QTest::newRow("narrower: as it comes") << encoded(320, 180, "JPG") << QSize(320, 180);
        QTest::newRow("narrower and taller: brought down to its height") << encoded(320, 2000, "PNG")
                                                                         << QSize(320, 540);
        QTest::newRow("8192 wide is a picture") << encoded(8192, 1, "PNG") << QSize(960, 540);
        QTest::newRow("8193 wide is refused") << encoded(8193, 1, "PNG") << QSize();
        QTest::newRow("8193 high is refused") << encoded(1, 8193, "PNG") << QSize();
        QTest::newRow("16000 square is refused") << bombHeader << QSize();
        QTest::newRow("not a picture") << QByteArray("no picture at all") << QSize();
        QTest::newRow("a drawing has no size to judge") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                                      "width=\"10\" height=\"10\"/>")
                                                        << QSize();
        // Other kinds of picture, however small, are not decoded at all: an
        // icon's directory says one size and may hold a picture of another.
        QTest::newRow("an icon whose 256 x 256 entry holds a PNG 16000 square")
            << icon({{QSize(256, 256), blackPng(16000, 16000)}}) << QSize();
        QTest::newRow("an icon of two small pictures")
            << icon({{QSize(16, 16), encoded(16, 16, "PNG")}, {QSize(32, 32), encoded(32, 32, "PNG")}}) << QSize();
        QTest::newRow("a GIF") << gif() << QSize();
        // Headers cut short or not to be trusted.
        QTest::newRow("PNG cut inside IHDR") << png.left(20) << QSize();
        QTest::newRow("PNG whose first chunk is not IHDR")
            << png.left(8) + pngChunk("tEXt", "a\0b") + png.mid(8) << QSize();
        QTest::newRow("PNG whose IHDR says 0 wide") << blackPng(0, 16) << QSize();
        QTest::newRow("PNG whose IHDR says more than its data holds") << blackPng(64, 480, 48) << QSize();
        QTest::newRow("JPEG cut inside its frame header")
            << jpegWithFrame([](QByteArray &j, int at) { j.truncate(at + 6); }) << QSize();
        QTest::newRow("JPEG whose height comes after the image data")
            << jpegWithFrame([](QByteArray &j, int at) { j[at + 5] = 0; j[at + 6] = 0; }) << QSize();
        QTest::newRow("JPEG with stray bytes before its frame")
            << jpegWithFrame([](QByteArray &j, int at) { j.insert(at, QByteArray(2, '\0')); }) << QSize();
        QTest::newRow("JPEG segment longer than the picture")
            << jpegWithFrame([](QByteArray &j, int at) { j[at + 2] = char(0xff); j[at + 3] = char(0xff); })
            << QSize();
        QTest::newRow("JPEG image data before any frame")
            << jpegWithFrame([](QByteArray &j, int at) { j[at + 1] = char(0xda); }) << QSize();
        QTest::newRow("JPEG whose frame says 60000 high in a few hundred bytes")
            << jpegWithFrame([](QByteArray &j, int at) { j[at + 5] = char(0xea); j[at + 6] = char(0x60); })
            << QSize();
    }
    void decoding()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QSize, image);
        const QImage decoded = SnapshotDecoder::decode(picture, QSize(960, 540));
        QCOMPARE(decoded.size(), image.isValid() ? image : QSize(0, 0));
        if (image.isValid()) {
            const QColor seen = decoded.pixelColor(decoded.width() / 2, 0);
            QVERIFY2(qAbs(seen.red() - SnapshotColor.red()) + qAbs(seen.green() - SnapshotColor.green())
                             + qAbs(seen.blue() - SnapshotColor.blue())
                         <= 12,
                     qPrintable(seen.name()));
        }
    }

    // However fast pictures come, one waits to be decoded and one image
    // waits for the window: the newest.
    void onlyTheNewestPictureWaits()
    {
        SnapshotDecoder decoder;
        QList<QSize> shown;
        connect(&decoder, &SnapshotDecoder::pictureDecoded, this, [&](const QImage &image) { shown << image.size(); });
        for (int side = 1; side <= 50; ++side)
            decoder.submit(encoded(side, side, "PNG"));
        QVERIFY(decoder.waitIdle(20000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(shown, QList<QSize>{QSize(50, 50)});

        // Cleared: what was on its way is not shown.
        decoder.submit(encoded(7, 7, "PNG"));
        QVERIFY(decoder.waitIdle(20000));
        decoder.clear();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(shown.size(), 1);
    }

    // A loader for an address that is none has no socket: it idles until
    // stopped, neither touching the socket nor spinning (a spinning loop
    // would burn the whole half second).
    void noAddressIdles()
    {
        const auto cpuMs = [] {
            timespec t;
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
        };
        ImageLoader loader(QStringLiteral("no address"));
        QSignalSpy pictures(&loader, &ImageLoader::imageLoadSuccess);
        const double before = cpuMs();
        loader.start();
        QThread::msleep(500); // the span observed, not a wait for an event
        const double used = cpuMs() - before;
        loader.stop();
        QVERIFY2(used < 250, qPrintable(QString::number(used)));
        QCOMPARE(pictures.count(), 0);
    }

    void requestBytes()
    {
        const QByteArray request = ScreenCapRequest::bytes();
        QCOMPARE(request.size(), 50);
        QCOMPARE(request, QByteArray::fromHex("0000001a0000000000000000"
                                              "0000000c00000000")
                              + "getScreenCap" + QByteArray(18, '\0'));
    }

    // The receiver's screen in the window: requests every 200 ms, each
    // answered with a 1920 x 1080 JPEG in three datagrams, shown brought
    // down to the window's normal size (a narrower one as it comes). Closing stops asking and hides the
    // window; the next start has a fresh loader and channel.
    void showsTheReceiversScreen()
    {
        int mark = sim.mark();
        desktop_preview w;
        QVERIFY(!w.isPreviewing());
        w.startPreview(Box, Pc, false);
        QVERIFY(w.isPreviewing());
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto *label = w.findChild<QLabel *>(QStringLiteral("imageLabel"));
        QVERIFY(testenv::processEventsUntil([&] { return !shownPicture(label).isNull(); }, 20000));
        QVERIFY(testenv::processEventsUntil([&] { return w.size() == QSize(960, 540); }, 20000));
        QCOMPARE(shownPicture(label).size(), QSize(960, 540));
        QVERIFY(!sim.events({{"service", "discovery"}, {"event", "screencap_reply"}, {"datagrams", 3}}, mark)
                     .isEmpty());
        const QImage seen = w.grab().toImage();
        QVERIFY(near(seen.pixel(300, 270), SnapshotColor));
        QVERIFY(near(seen.pixel(5, 5), SnapshotColor));

        // The beat of the requests, as the simulator saw them arrive. The
        // simulator stamps a request when it gets to it: on a busy machine
        // one arrives late, the next gap looks that much shorter, and two
        // may be taken at once. So the gaps are taken together: over 20 of
        // them a request every 200 ms stays above 150 ms on average with a
        // whole second of lateness, where asking twice as often could not;
        // none of them is a stall.
        QVERIFY(testenv::processEventsUntil([&] { return requests(mark).size() >= 21; }, 30000));
        const QList<QJsonObject> seenRequests = requests(mark);
        double span = 0;
        for (int i = 1; i < seenRequests.size(); ++i) {
            const double since = seenRequests[i].value("since_prev_ms").toDouble();
            QVERIFY2(since >= 0 && since < 2000, qPrintable(QString::number(since)));
            span += since;
        }
        const double mean = span / (seenRequests.size() - 1);
        QVERIFY2(mean >= 150 && mean < 1000, qPrintable(QString::number(mean)));
        QVERIFY(sim.violations(mark).isEmpty());

        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("snapshot_preview"));
        QVERIFY(openToolbar(w));
        testenv::keepScreenshot(w.grab().toImage(), QStringLiteral("snapshot_preview_toolbar"));

        QVERIFY(!w.close()); // refused: the window hides and the preview stops
        QVERIFY(!w.isVisible());
        QVERIFY(!w.isPreviewing());
        QVERIFY(!w.loader() && !w.eventHelper());
        QVERIFY(shownPicture(label).isNull());
        QCOMPARE(label->text(), QStringLiteral("Loading..."));
        const int after = testenv::waitUntilQuiet([&] { return requests(mark).size(); }, 700);
        QVERIFY(after > 0);

        // A picture narrower than the normal width is shown as it comes
        // (the label stretches it).
        mark = sim.mark();
        sim.command({{"cmd", "set"}, {"path", "discovery.snapshot.width"}, {"value", 320}});
        sim.command({{"cmd", "set"}, {"path", "discovery.snapshot.height"}, {"value", 180}});
        w.startPreview(Box, Pc, false);
        QVERIFY(w.loader() && w.eventHelper());
        QVERIFY(testenv::processEventsUntil(
            [&] { return shownPicture(label).size() == QSize(320, 180); }, 20000));
        w.stopPreview();
        sim.command({{"cmd", "set"}, {"path", "discovery.snapshot.width"}, {"value", 1920}});
        sim.command({{"cmd", "set"}, {"path", "discovery.snapshot.height"}, {"value", 1080}});
        QVERIFY(sim.violations(mark).isEmpty());
    }

    // A picture the receiver makes enormous (a PNG of some kilobytes that
    // is 16000 pixels square) is refused from its header and never shown;
    // the pictures after it are.
    void pictureBombRefused()
    {
        testenv::LogCapture log;
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "discovery.snapshot.bomb"}, {"value", QJsonArray{16000, 16000}}})
                    .value("ok")
                    .toBool());
        desktop_preview w;
        w.startPreview(Box, Pc, false);
        auto *label = w.findChild<QLabel *>(QStringLiteral("imageLabel"));
        QVERIFY(testenv::processEventsUntil([&] { return !log.linesWith({"16000", "refused"}).isEmpty(); }, 30000));
        QVERIFY(shownPicture(label).isNull());
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "discovery.snapshot.bomb"}, {"value", QJsonValue()}})
                    .value("ok")
                    .toBool());
        QVERIFY(testenv::processEventsUntil([&] { return !shownPicture(label).isNull(); }, 20000));
        QCOMPARE(shownPicture(label).size(), QSize(960, 540));
        w.stopPreview();
    }

    // While the receiver forbids input, back, home, drawing and clearing
    // each give the notice and send nothing, and the draw button springs
    // back; once allowed, the back key goes out. Typing is captured unless
    // the receiver is this computer.
    void inputForbidden()
    {
        notices.clear();
        const int mark = sim.mark();
        desktop_preview w;
        w.startPreview(Box, Pc, false);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.findChild<MyLineEdit *>(QStringLiteral("keyCapture"))->isVisible());
        w.setTouchAllowed(false);
        for (const char *name : {"btnBack", "btnHome", "btnDraw", "btnClear"})
            clickToolbar(w, name);
        QVERIFY(!button(w, "btnDraw")->isChecked());
        const QString notice = QStringLiteral("Vexora: Server has disabled this feature!");
        QCOMPARE(notices, (QStringList{notice, notice, notice, notice}));

        w.setTouchAllowed(true);
        clickToolbar(w, "btnBack");
        w.eventHelper()->sendStopDeDerivo(); // a marker: everything before it has arrived with it
        const QByteArray marker("DEDerivoStop\r\n0\r\n");
        QVERIFY(sim.waitPreviewBytesEnding(marker, mark));
        QCOMPARE(sim.previewBytes(mark), "KEYEVENT\r\n4\r\n" + marker);
        w.stopPreview();

        w.startPreview(Box, Box, false);
        QVERIFY(w.findChild<MyLineEdit *>(QStringLiteral("keyCapture"))->isHidden());
        w.stopPreview();
    }

    // The window in each language and screen size: waiting for a receiver
    // that does not answer, then the receiver's screen with the toolbar
    // slid in. Nothing is cut off.
    void looks_data() { testenv::addLookRows(); }
    void looks()
    {
        const testenv::Look look;
        QVERIFY(look.isReady());
        desktop_preview w;
        w.startPreview(QStringLiteral("127.0.0.9"), Pc, false); // nobody there
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        look.keep(w, QStringLiteral("snapshot_preview-loading"));
        VERIFY_TEXTS_FIT(w);
        w.stopPreview();

        w.startPreview(Box, Pc, false);
        auto *label = w.findChild<QLabel *>(QStringLiteral("imageLabel"));
        QVERIFY(testenv::processEventsUntil([&] { return !shownPicture(label).isNull(); }, 20000));
        QVERIFY(openToolbar(w));
        look.keep(w, QStringLiteral("snapshot_preview-toolbar"));
        w.stopPreview();
    }

    // A rotation the receiver reports: the portrait geometry at once,
    // without the full-screen button.
    void reportedRotation()
    {
        FakeScreens screens(QSize(1920, 1080));
        desktop_preview w;
        w.resetServerRotation(90);
        QCOMPARE(w.geometry(), QRect(684, 50, 551, 980));
        QCOMPARE(w.normalSize(), QSize(551, 980));
        QVERIFY(button(w, "btn_resize")->isHidden());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        w.resetServerRotation(0);
        QCOMPARE(w.geometry(), QRect(480, 270, 960, 540));
        QVERIFY(!button(w, "btn_resize")->isHidden());
    }
};

QTEST_MAIN(TestSnapshotPreview)
#include "tst_snapshotpreview.moc"
