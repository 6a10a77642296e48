// Drawing the pointer into frames: shape types, clipping, blending.

#include "engine/pointershape.h"

#include <QtTest>

#include <cstring>
#include <vector>

namespace {

// Each test fills a small frame with one background colour, draws a synthetic pointer into it and
// checks single pixels or the rectangle that changed. Pixels are 32-bit words, and the helpers
// below build the frames and the shapes. The background has four different bytes, so swapped
// channels show up, and its top byte 0x11 reveals whether drawing keeps or replaces that byte.
constexpr quint32 Background = 0x11223344;

std::vector<quint32> frameOf(int width, int height)
{
    return std::vector<quint32>(size_t(width) * height, Background);
}

// The pointer refers to the vector's own storage, so it is valid only while the frame lives and is
// not resized.
uchar *bytes(std::vector<quint32> &frame)
{
    return reinterpret_cast<uchar *>(frame.data());
}

// The height counts both masks, stacked one above the other: the upper half holds the AND bits,
// the lower half the XOR bits. A 32x64 shape has a pitch of (32 + 7) / 8 = 4 bytes and a buffer of
// 256, of which the last 128 are set to xorByte.
dxgi_pointer_info monochrome(int width, int height, uchar andByte, uchar xorByte, int x, int y)
{
    dxgi_pointer_info p;
    p.type = PointerShapeMonochrome;
    p.width = width;
    p.height = height;
    p.pitch = (width + 7) / 8;
    p.shapeBuffer.assign(size_t(p.pitch) * height, andByte);
    std::fill(p.shapeBuffer.begin() + ptrdiff_t(p.pitch) * (height / 2), p.shapeBuffer.end(), xorByte);
    p.x = x;
    p.y = y;
    p.visible = true;
    return p;
}

dxgi_pointer_info wordShape(int type, int width, int height, quint32 word, int x, int y)
{
    dxgi_pointer_info p;
    p.type = type;
    p.width = width;
    p.height = height;
    p.pitch = width * 4;
    p.shapeBuffer.resize(size_t(p.pitch) * height);
    // memcpy writes the word into the byte buffer without relying on alignment or breaking the
    // aliasing rules.
    for (size_t i = 0; i < p.shapeBuffer.size(); i += 4)
        memcpy(&p.shapeBuffer[i], &word, 4);
    p.x = x;
    p.y = y;
    p.visible = true;
    return p;
}

// The pixels of a frame that differ from the background, as a rectangle.
QRect changedArea(const std::vector<quint32> &frame, int width)
{
    // The rectangle starts null, and uniting it with a pixel gives that pixel. An untouched frame
    // therefore returns QRect(), which the clipping test expects for a pointer wholly outside.
    // Pixels drawn in exactly the background colour are not seen.
    QRect r;
    for (size_t i = 0; i < frame.size(); ++i) {
        if (frame[i] != Background)
            r |= QRect(int(i % width), int(i / width), 1, 1);
    }
    return r;
}

} // namespace

class TestPointerShape : public QObject {
    Q_OBJECT

private slots:
    // The AND mask keeps or clears the colour bits, then the XOR mask flips them. With both set,
    // 0x223344 turns into 0xddccbb. The top byte stays 0x11 in all four rows.
    void monochromeMasks_data()
    {
        QTest::addColumn<int>("andByte");
        QTest::addColumn<int>("xorByte");
        QTest::addColumn<quint32>("result");
        QTest::newRow("black") << 0x00 << 0x00 << 0x11000000u;
        QTest::newRow("white") << 0x00 << 0xff << 0x11ffffffu;
        QTest::newRow("transparent") << 0xff << 0x00 << Background;
        QTest::newRow("inverted") << 0xff << 0xff << (Background ^ 0x00ffffffu);
    }
    void monochromeMasks()
    {
        QFETCH(int, andByte);
        QFETCH(int, xorByte);
        QFETCH(quint32, result);
        auto frame = frameOf(64, 64);
        const DesktopRect area{0, 0, 64, 64};
        drawPointerShape(bytes(frame), area, area, monochrome(32, 64, uchar(andByte), uchar(xorByte), 4, 4));
        // The shape covers columns and rows 4 to 35, so these are its first and last pixels, and
        // the two checks after them lie just outside.
        QCOMPARE(frame[4 * 64 + 4], result);
        QCOMPARE(frame[35 * 64 + 35], result);
        QCOMPARE(frame[36 * 64 + 4], Background); // 64 mask rows draw 32 rows
        QCOMPARE(frame[4 * 64 + 36], Background);
    }

    void monochromeShapeOfBothMasksIsDrawnHalfAsHigh()
    {
        auto frame = frameOf(100, 100);
        const DesktopRect area{0, 0, 100, 100};
        drawPointerShape(bytes(frame), area, area, monochrome(32, 64, 0x00, 0xff, 10, 20));
        QCOMPARE(changedArea(frame, 100), QRect(10, 20, 32, 32));
    }

    void maskedColour()
    {
        auto frame = frameOf(8, 8);
        const DesktopRect area{0, 0, 8, 8};
        drawPointerShape(bytes(frame), area, area, wordShape(PointerShapeMaskedColor, 2, 2, 0x00abcdefu, 0, 0));
        // With a top byte of 0 the word replaces the pixel whole, so the frame's 0x11 is lost as
        // well.
        QCOMPARE(frame[0], 0x00abcdefu);
        drawPointerShape(bytes(frame), area, area, wordShape(PointerShapeMaskedColor, 2, 2, 0xff0000ffu, 4, 4));
        // With a top byte of 0xff the colour is XORed with the frame and the result made opaque:
        // 0x0000ff over 0x223344 gives 0xff2233bb. The shape is drawn at (4, 4), clear of the
        // first one, so plain background lies beneath it.
        QCOMPARE(frame[4 * 8 + 4], (0xff0000ffu ^ Background) | 0xff000000u);
    }

    void colourIsAlphaBlended_data()
    {
        QTest::addColumn<quint32>("argb");
        QTest::addColumn<quint32>("result");
        // Even an opaque colour replaces only the three colour bytes and leaves 0x11 on top.
        QTest::newRow("opaque") << 0xff808080u << 0x11808080u;
        QTest::newRow("transparent") << 0x00ffffffu << Background;
        // White at 128/255 over 0x22, 0x33, 0x44: (255 x 128 + c x 127 + 127) / 255.
        QTest::newRow("half") << 0x80ffffffu << 0x119199a2u;
    }
    void colourIsAlphaBlended()
    {
        QFETCH(quint32, argb);
        QFETCH(quint32, result);
        auto frame = frameOf(8, 8);
        const DesktopRect area{0, 0, 8, 8};
        drawPointerShape(bytes(frame), area, area, wordShape(PointerShapeColor, 2, 2, argb, 1, 1));
        QCOMPARE(frame[1 * 8 + 1], result);
    }

    void clippedToTheArea_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QRect>("drawn");
        QTest::newRow("inside") << 10 << 10 << QRect(10, 10, 32, 32);
        // From (90, 95) only 10 columns and 5 rows are left before the edge at 100. In the next
        // row 32 - 20 = 12 columns and 32 - 30 = 2 rows remain. At x = 100 the pointer starts on
        // the first column outside.
        QTest::newRow("near the bottom-right corner") << 90 << 95 << QRect(90, 95, 10, 5);
        QTest::newRow("partly left and above") << -20 << -30 << QRect(0, 0, 12, 2);
        QTest::newRow("wholly outside") << 100 << 10 << QRect();
    }
    void clippedToTheArea()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        // The area starts at desktop (1000, 500); the buffer is exactly its size.
        auto frame = frameOf(100, 100);
        // Pointer positions are desktop coordinates, so the area's corner must be subtracted to
        // find the pixel: 1010 lands in column 10. Without that, writes would go far beyond the
        // buffer.
        const DesktopRect area{1000, 500, 1100, 600};
        drawPointerShape(bytes(frame), area, area,
                         wordShape(PointerShapeColor, 32, 32, 0xff00ff00u, 1000 + x, 500 + y));
        QTEST(changedArea(frame, 100), "drawn");
    }

    void nothingForAnInvisiblePointerOrAnEmptyArea()
    {
        auto frame = frameOf(16, 16);
        dxgi_pointer_info p = wordShape(PointerShapeColor, 4, 4, 0xff00ff00u, 0, 0);
        p.visible = false;
        const DesktopRect area{0, 0, 16, 16};
        drawPointerShape(bytes(frame), area, area, p);
        // Visible again, so that each of the next three calls has just one reason to draw nothing:
        // no width in the first rectangle, no height in the second, or no frame.
        p.visible = true;
        drawPointerShape(bytes(frame), DesktopRect{0, 0, 0, 16}, area, p);
        drawPointerShape(bytes(frame), area, DesktopRect{0, 0, 16, 0}, p);
        drawPointerShape(nullptr, area, area, p);
        QVERIFY(changedArea(frame, 16).isEmpty());
    }

    void shapesKeptOnlyUpTo128()
    {
        QVERIFY(acceptsPointerShape(PointerShapeColor, 128, 128));
        QVERIFY(acceptsPointerShape(PointerShapeMonochrome, 32, 64));
        QVERIFY(acceptsPointerShape(PointerShapeMaskedColor, 1, 1));
        QVERIFY(!acceptsPointerShape(PointerShapeColor, 129, 10));
        QVERIFY(!acceptsPointerShape(PointerShapeColor, 10, 129));
        // The size is well within the limit, so it is the type that is refused.
        QVERIFY(!acceptsPointerShape(3, 10, 10));
    }

    void imageBlendIsClippedOnEverySide()
    {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(0xffff0000u);
        auto frame = frameOf(10, 10);
        // The image spans columns -4 to 3 and rows 6 to 13, which leaves columns 0 to 3 and rows 6
        // to 9 of the 10x10 frame.
        blendPointerImage(bytes(frame), 10, 10, image, -4, 6);
        QCOMPARE(changedArea(frame, 10), QRect(0, 6, 4, 4));
        QCOMPARE(frame[6 * 10], 0x11ff0000u);
    }
};

QTEST_GUILESS_MAIN(TestPointerShape)
#include "tst_pointershape.moc"
