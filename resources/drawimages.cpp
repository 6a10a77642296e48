// Draws every picture of the resource bundle: flat icons in the product red
// and greys, the TV frame of the connected page, the product icon and the
// two animations. The output is committed; run resources/draw-images after
// changing a picture here.
//
//   tavelo-draw-images <resources folder>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVector>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Shared colours: changing one recolours each picture drawn with it at the next run.
const QColor kRed(0xDC, 0x4B, 0x29);
const QColor kRedDark(0xCC, 0x43, 0x22);
const QColor kRedPale(0xFD, 0xEC, 0xE8);
const QColor kGrey(0x9A, 0x9A, 0x9A);
const QColor kGreyDark(0x66, 0x66, 0x66);
const QColor kGreyLight(0xBC, 0xBC, 0xBC);
const QColor kLine(0xE1, 0xE1, 0xE1);
const QColor kPanel(0xF4, 0xF6, 0xF6);
const QColor kText(0x33, 0x33, 0x33);

// Set once by main() before the first picture is drawn; save() and gif() put it in front of each
// file name.
QString g_root;
int g_written = 0;

using Draw = std::function<void(QPainter &)>;

// Lets a braced list of points be handed to the painter calls that take a polygon.
QPolygonF poly(const QVector<QPointF> &points)
{
    return QPolygonF(points);
}

// An image of w x h pixels, transparent, drawn in a 100 x (100 h / w) space.
QImage render(int w, int h, const Draw &draw, const QColor &background = Qt::transparent)
{
    // Premultiplied is the layout the raster painter blends fastest; save() and GifWriter turn it
    // back into straight colours, which they need.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be filled even when the ground is
    // transparent.
    image.fill(background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Both axes take the width's factor, so circles stay round whatever the shape of the picture.
    // At 240 x 56 pixels the factor is 2.4 and the space is 100 x 23.3 units; a height used in a
    // drawing must be worked out this way.
    p.scale(w / 100.0, w / 100.0);
    draw(p);
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}

// Makes the folder as needed and writes a PNG with straight alpha. A folder that cannot be made
// shows up as a failed write, and a failed write ends the whole run with code 1; pictures saved
// before it stay on disk.
void save(const QString &name, const QImage &image)
{
    const QString path = g_root + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    ++g_written;
}

void png(const QString &name, int w, int h, const Draw &draw)
{
    save(name, render(w, h, draw));
}

// Round caps reach half the width past both end points, so a line from 30 to 70 with width 7
// covers 26.5 to 73.5. Drawings must leave room for that at the picture's edge.
QPen pen(const QColor &color, qreal width)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The default radius of 48 leaves 2 units free on each side for the smoothed edge. The brush stays
// set to the disc's colour and the pen to none, so a symbol drawn on top has to set its own.
void disc(QPainter &p, const QColor &color, qreal cx = 50, qreal cy = 50, qreal r = 48)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(cx, cy), r, r);
}

// The inset is measured from the picture's edges to the ends of the strokes; with inset 32 and
// width 7 the round caps reach out to 28.5.
void cross(QPainter &p, const QColor &color, qreal inset, qreal width)
{
    p.setPen(pen(color, width));
    p.drawLine(QPointF(inset, inset), QPointF(100 - inset, 100 - inset));
    p.drawLine(QPointF(100 - inset, inset), QPointF(inset, 100 - inset));
}

// Here h is the height of the space in units, not pixels. The margin m is half the stroke plus 2,
// so that the caps stay inside: width 12 and h 62.5 give m = 8 and the points (8, 8), (50, 54.5)
// and (92, 8).
void chevronDown(QPainter &p, const QColor &color, qreal width, qreal h)
{
    p.setPen(pen(color, width));
    p.setBrush(Qt::NoBrush);
    const qreal m = width / 2 + 2;
    p.drawPolyline(poly({QPointF(m, m), QPointF(50, h - m), QPointF(100 - m, m)}));
}

void gear(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    QPainterPath body;
    // The teeth overlap the disc. With the winding rule the shared areas stay filled; the default
    // odd-even rule would cut them out.
    body.setFillRule(Qt::WindingFill);
    body.addEllipse(QPointF(50, 50), 27, 27);
    for (int i = 0; i < 8; ++i) {
        QTransform t;
        // The calls apply to a point in reverse order: a tooth built around the origin is first
        // turned by a multiple of 45 degrees, then moved to the centre.
        t.translate(50, 50);
        t.rotate(i * 45);
        QPainterPath tooth;
        // Each tooth spans 20 to 40 units from the centre while the disc's radius is 27, so 7
        // units of overlap join the two.
        tooth.addRoundedRect(QRectF(-7.5, -40, 15, 20), 3, 3);
        body.addPath(t.map(tooth));
    }
    QPainterPath hole;
    hole.addEllipse(QPointF(50, 50), 12, 12);
    // The hole is taken out of the shape instead of being painted over, so the background shows
    // through it.
    p.drawPath(body.subtracted(hole));
}

void clock(QPainter &p, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 8));
    p.drawEllipse(QPointF(50, 50), 36, 36);
    // One line for both hands, bent near the centre: up to twelve o'clock and down to about four
    // o'clock.
    p.drawPolyline(poly({QPointF(50, 28), QPointF(50, 52), QPointF(66, 62)}));
}

void refresh(QPainter &p, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 8));
    // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
    // 100 and running 290 degrees, the arc ends at 390, which is 30, and leaves a gap of 70
    // degrees at the upper right.
    p.drawArc(QRectF(16, 16, 68, 68), 100 * 16, 290 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Arrow head at the arc's open end (angle 30 degrees, pointing along it).
    const qreal a = qDegreesToRadians(30.0);
    // The arc's end on its circle of radius 34, about (79.4, 33); the sine is subtracted because y
    // grows downwards. The three corners of the head are offsets from this point, so it lies
    // inside the triangle.
    const QPointF tip(50 + 34 * qCos(a), 50 - 34 * qSin(a));
    p.drawPolygon(poly({tip + QPointF(-14, -2), tip + QPointF(12, -4), tip + QPointF(4, 16)}));
}

void arrowRight(QPainter &p, const QColor &color, qreal width)
{
    p.setPen(pen(color, width));
    p.drawLine(QPointF(28, 50), QPointF(70, 50));
    p.drawPolyline(poly({QPointF(54, 33), QPointF(71, 50), QPointF(54, 67)}));
}

// A round button of the connected page's title: white disc with a grey ring
// and a grey symbol, or a red disc with a white symbol when pressed.
void roundTool(QPainter &p, bool pressed, const std::function<void(QPainter &, const QColor &)> &symbol)
{
    // The ring is 3 units wide around radius 47 and so ends at 48.5, just inside the picture.
    p.setPen(pressed ? Qt::NoPen : QPen(kLine, 3));
    p.setBrush(pressed ? kRed : Qt::white);
    p.drawEllipse(QPointF(50, 50), 47, 47);
    // The symbol is drawn in the same 100-unit space as the disc, not in one shrunk to fit, so it
    // must keep clear of the rim itself. It also has to set its own pen and brush, as the disc's
    // are still in force.
    symbol(p, pressed ? Qt::white : kGreyDark);
}

// Draws four elbows, one for each corner of a square from 27 to 73. Both variants use the same arm
// ends and only flip the elbow. At the top left the arms end at (41, 27) and (27, 41); outward the
// elbow is at (27, 27), otherwise at (41, 41).
void corners(QPainter &p, const QColor &color, bool outward)
{
    p.setPen(pen(color, 7));
    p.setBrush(Qt::NoBrush);
    const qreal a = 27, b = 73, l = 14;
    for (int i = 0; i < 4; ++i) {
        // Bit 0 of i selects the right side and bit 1 the bottom; the signs point from that corner
        // towards the middle. For i = 3 the corner is (73, 73) and both signs are -1.
        const qreal sx = (i & 1) ? -1 : 1, sy = (i & 2) ? -1 : 1;
        const QPointF corner((i & 1) ? b : a, (i & 2) ? b : a);
        if (outward) {
            p.drawPolyline(poly({corner + QPointF(0, sy * l), corner, corner + QPointF(sx * l, 0)}));
        } else {
            const QPointF inner = corner + QPointF(sx * l, sy * l);
            p.drawPolyline(poly({inner - QPointF(0, sy * l), inner, inner - QPointF(sx * l, 0)}));
        }
    }
}

void keyboard(QPainter &p, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 6));
    p.drawRoundedRect(QRectF(22, 32, 56, 36), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // Two rows of four keys: columns start at 30, 41, 52 and 63, rows at 39 and 48, which leaves
    // room for the long key at 57.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(30 + col * 11, 39 + row * 9, 6, 5));
    p.drawRect(QRectF(36, 57, 28, 5));
}

// Leaving: an arrow out of an open bracket.
void leave(QPainter &p, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 7));
    p.drawPolyline(poly({QPointF(54, 26), QPointF(30, 26), QPointF(30, 74), QPointF(54, 74)}));
    p.drawLine(QPointF(44, 50), QPointF(74, 50));
    p.drawPolyline(poly({QPointF(62, 38), QPointF(74, 50), QPointF(62, 62)}));
}

void document(QPainter &p, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 7));
    p.drawPolygon(poly({QPointF(24, 10), QPointF(60, 10), QPointF(78, 28), QPointF(78, 90), QPointF(24, 90)}));
    p.drawPolyline(poly({QPointF(58, 12), QPointF(58, 30), QPointF(76, 30)}));
    p.drawLine(QPointF(51, 78), QPointF(51, 46));
    p.drawPolyline(poly({QPointF(40, 57), QPointF(51, 46), QPointF(62, 57)}));
}

void pointer(QPainter &p, const QColor &color)
{
    // The outline has the fill's colour, so it only rounds the corners and makes the arrow 2.5
    // units larger all round.
    p.setPen(pen(color, 5));
    p.setBrush(color);
    p.drawPolygon(poly({QPointF(30, 14), QPointF(30, 78), QPointF(45, 64), QPointF(56, 88),
                            QPointF(66, 83), QPointF(55, 60), QPointF(74, 60)}));
}

void people(QPainter &p, const QColor &color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(38, 34), 13, 13);
    p.drawEllipse(QPointF(66, 38), 11, 11);
    QPainterPath bodies;
    bodies.addRoundedRect(QRectF(14, 52, 48, 34), 16, 16);
    bodies.addRoundedRect(QRectF(50, 54, 38, 30), 14, 14);
    p.drawPath(bodies.simplified());
}

void speaker(QPainter &p, const QColor &color, bool muted)
{
    p.setPen(pen(color, 4));
    p.setBrush(color);
    p.drawPolygon(poly({QPointF(14, 38), QPointF(30, 38), QPointF(50, 20), QPointF(50, 80), QPointF(30, 62),
                            QPointF(14, 62)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 7));
    if (muted) {
        p.drawLine(QPointF(62, 38), QPointF(86, 62));
        p.drawLine(QPointF(86, 38), QPointF(62, 62));
    } else {
        // Both waves are open arcs centred on three o'clock, from -50 to 50 and from -55 to 55
        // degrees. Their ellipses reach x = 68 and x = 84, so the second lies outside the first.
        p.drawArc(QRectF(44, 34, 24, 32), -50 * 16, 100 * 16);
        p.drawArc(QRectF(40, 20, 44, 60), -55 * 16, 110 * 16);
    }
}

// Here size is the length from the blunt end to the point, and (cx, cy) is its middle. Built
// pointing down and then turned by 45 degrees, the pencil points to the lower left: at (50, 50)
// with size 56 the tip is at about (30.2, 69.8).
void pencil(QPainter &p, const QColor &color, qreal cx, qreal cy, qreal size)
{
    // Saving covers the transform, pen and brush, so a caller can draw on in its own coordinates
    // afterwards.
    p.save();
    p.translate(cx, cy);
    p.rotate(45);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const qreal w = size * 0.28, l = size;
    p.drawRoundedRect(QRectF(-w / 2, -l / 2, w, l * 0.72), 2, 2);
    // The shaft ends at 0.22 of the length from the middle and the point starts at 0.26, which
    // leaves a thin gap between the two.
    p.drawPolygon(poly({QPointF(-w / 2, l * 0.26), QPointF(w / 2, l * 0.26), QPointF(0, l / 2)}));
    p.restore();
}

// The product mark: a screen with casting waves in its lower-left corner.
void castMark(QPainter &p, const QColor &color, qreal width)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, width));
    // The frame is one open path: up the left side from (22, 64), round the top and right, and
    // back along the bottom only as far as x = 54. The lower-left part is left out for the waves.
    QPainterPath frame;
    frame.moveTo(22, 64);
    frame.lineTo(22, 24);
    frame.quadTo(22, 20, 26, 20);
    frame.lineTo(78, 20);
    frame.quadTo(82, 20, 82, 24);
    frame.lineTo(82, 68);
    frame.quadTo(82, 72, 78, 72);
    frame.lineTo(54, 72);
    p.drawPath(frame);
    for (int i = 0; i < 2; ++i) {
        // Quarter circles around (22, 82) with radii 14 and 28, running from three o'clock to
        // twelve o'clock.
        const qreal r = 14 + i * 14;
        p.drawArc(QRectF(22 - r, 82 - r, 2 * r, 2 * r), 0, 90 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // The dot grows with the stroke: width 7 gives a radius of 6.3.
    p.drawEllipse(QPointF(24, 80), width * 0.9, width * 0.9);
}

void productIcon(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 20, 20);
    castMark(p, Qt::white, 7);
}

void exclamation(QPainter &p, const QColor &color)
{
    p.setPen(pen(color, 10));
    p.drawLine(QPointF(50, 24), QPointF(50, 58));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    // With its caps the bar ends at 63 and the dot starts at 69, so a gap of 6 units keeps them
    // apart.
    p.drawEllipse(QPointF(50, 75), 6, 6);
}

void question(QPainter &p, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(color, 8));
    p.drawEllipse(QPointF(50, 50), 42, 42);
    QPainterPath hook;
    hook.moveTo(36, 40);
    hook.cubicTo(36, 22, 64, 22, 64, 38);
    // The stem ends at 62, or 66 with its cap, and the dot begins at 70; a longer stem or a wider
    // pen would run into it.
    hook.cubicTo(64, 50, 50, 50, 50, 62);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(50, 75), 5, 5);
}

// ---- GIF ----------------------------------------------------------------

// A GIF89a writer for our few short animations: one global palette of at
// most 255 colours plus a transparent index, LZW with a clear code often
// enough that every code stays 9 bits wide.
class GifWriter {
public:
    // The conversion gives straight 32-bit pixels, which encode() reads directly as QRgb. Frames
    // play in the order added and must share one size, as encode() takes width and height from the
    // first.
    void addFrame(const QImage &frame) { m_frames.append(frame.convertToFormat(QImage::Format_ARGB32)); }

    // Builds the whole file in memory: first a palette common to all frames, then the header, then
    // each frame as palette indexes. At least one frame must have been added. The delay is in
    // hundredths of a second, so 8 shows each frame for 80 ms.
    QByteArray encode(int delayCs)
    {
        const int w = m_frames.first().width(), h = m_frames.first().height();
        // Colours: drop precision until the palette fits.
        int shift = 0;
        // Maps a reduced colour to its palette slot, 1 to 255; slot 0 is kept for transparent
        // pixels.
        QHash<QRgb, int> index;
        // Each failed round starts afresh with one bit less per channel. This must end: at shift 6
        // a channel has only 4 values left, so there are at most 64 colours.
        for (;; ++shift) {
            index.clear();
            bool fits = true;
            for (const QImage &f : qAsConst(m_frames)) {
                for (int y = 0; y < h && fits; ++y) {
                    const QRgb *line = reinterpret_cast<const QRgb *>(f.constScanLine(y));
                    for (int x = 0; x < w; ++x) {
                        // Pixels less than half opaque become transparent and take no palette
                        // slot. The pass that writes the pixels has to use the same limit.
                        if (qAlpha(line[x]) < 128)
                            continue;
                        const QRgb c = reduce(line[x], shift);
                        if (!index.contains(c)) {
                            // A 256th distinct colour does not fit beside the transparent slot, so
                            // this round is given up.
                            if (index.size() == 255) {
                                fits = false;
                                break;
                            }
                            // The size is read before the insertion, so the first colour gets slot
                            // 1 and the last possible one 255.
                            index.insert(c, index.size() + 1);
                        }
                    }
                }
            }
            if (fits)
                break;
        }
        QByteArray out("GIF89a");
        le16(out, w);
        le16(out, h);
        out.append(char(0xF7)); // global table of 256 entries, 8 bits
        // Background colour index 0, followed by a zero byte for no stated pixel aspect ratio.
        out.append(char(0));
        out.append(char(0));
        QByteArray palette(256 * 3, '\0');
        // Slot n fills bytes 3n to 3n + 2. The hash's iteration order does not matter, because
        // each entry carries its own slot; slots without a colour stay black.
        for (auto it = index.cbegin(); it != index.cend(); ++it) {
            palette[it.value() * 3] = char(qRed(it.key()));
            palette[it.value() * 3 + 1] = char(qGreen(it.key()));
            palette[it.value() * 3 + 2] = char(qBlue(it.key()));
        }
        out.append(palette);
        // The extension that makes the animation repeat; a count of 0 means without end. The
        // length must be given, as the block contains zero bytes at which a plain string append
        // would stop.
        out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        for (const QImage &f : qAsConst(m_frames)) {
            // Disposal "restore to background", transparent index 0.
            out.append("\x21\xF9\x04\x09", 4);
            // The frame's delay, then the transparent index and the zero byte that closes this
            // block.
            le16(out, delayCs);
            out.append(char(0));
            out.append(char(0));
            // The image descriptor: each frame covers the full picture from (0, 0), and the zero
            // flags byte means no palette of its own and no interlacing.
            out.append(char(0x2C));
            le16(out, 0);
            le16(out, 0);
            le16(out, w);
            le16(out, h);
            out.append(char(0));
            QByteArray pixels;
            pixels.reserve(w * h);
            for (int y = 0; y < h; ++y) {
                const QRgb *line = reinterpret_cast<const QRgb *>(f.constScanLine(y));
                // The same shift and alpha limit as in the palette pass guarantee that each opaque
                // colour is found; a missing one would come out as 0, which is transparent.
                for (int x = 0; x < w; ++x)
                    pixels.append(char(qAlpha(line[x]) < 128 ? 0 : index.value(reduce(line[x], shift))));
            }
            // The minimum code size. With 8 bits the clear code is 256, the end code 257, and
            // codes start 9 bits wide, which lzw() relies on.
            out.append(char(8));
            // The stream is not made smaller: nine bits per pixel come to about 29 kB for a frame
            // of 160 x 160.
            const QByteArray data = lzw(pixels);
            // Picture data goes out in blocks of at most 255 bytes, each after its length; 600
            // bytes become 255, 255 and 90. The zero length after the loop ends the frame's data.
            for (int at = 0; at < data.size(); at += 255) {
                const int n = qMin(255, data.size() - at);
                out.append(char(n));
                out.append(data.mid(at, n));
            }
            out.append(char(0));
        }
        // The trailer byte that ends the file.
        out.append(char(0x3B));
        return out;
    }

private:
    static QRgb reduce(QRgb c, int shift)
    {
        // Drops the low bits and adds half a step, so a value lands in the middle of its range:
        // with shift 3, 75 becomes 72 + 4 = 76. Shift 0 is handled apart, since half a step would
        // then need a shift by -1.
        const auto r = [shift](int v) { return shift ? qMin(255, ((v >> shift) << shift) + (1 << (shift - 1))) : v; };
        // The result is fully opaque, so pixels that differ only in alpha share a palette slot.
        return qRgb(r(qRed(c)), r(qGreen(c)), r(qBlue(c)));
    }
    // Low byte first, as GIF wants its numbers: 300 is written as 0x2C, 0x01. Only the low 16 bits
    // are kept.
    static void le16(QByteArray &out, int v)
    {
        out.append(char(v & 0xFF));
        out.append(char((v >> 8) & 0xFF));
    }
    // Every index is sent as its own 9-bit code; a clear code every 250
    // codes keeps the decoder's table from growing past 9 bits.
    static QByteArray lzw(const QByteArray &pixels)
    {
        QByteArray out;
        quint32 bits = 0;
        int count = 0;
        // Packs codes starting at the lowest bit: a new one goes above the bits still waiting, and
        // full bytes leave at once. At most 7 bits remain between calls, so 32 bits are ample. The
        // first code, 256, emits a zero byte and leaves a single 1 bit; a following 5 then gives 5
        // * 2 + 1 = 11 as the next byte.
        const auto put = [&](int code) {
            bits |= quint32(code) << count;
            count += 9;
            while (count >= 8) {
                out.append(char(bits & 0xFF));
                bits >>= 8;
                count -= 8;
            }
        };
        // The stream opens with a clear code, which is why the loop sends none at pixel 0.
        put(256);
        for (int i = 0; i < pixels.size(); ++i) {
            // A decoder adds one entry per code after the first, beginning at 258. After 250 codes
            // the last entry is 506, still below 512, where codes would turn 10 bits wide. Raising
            // the interval past that point would garble the picture.
            if (i && i % 250 == 0)
                put(256);
            put(quint8(pixels.at(i)));
        }
        put(257);
        // The last bits go out in a byte padded with zeros.
        if (count)
            out.append(char(bits & 0xFF));
        return out;
    }

    QVector<QImage> m_frames;
};

// Draws the frames at phases from 0 up to but not including 1: 20 frames give 0, 0.05 and so on to
// 0.95. The next step would equal the first frame, so the loop closes without a doubled picture.
// On an opaque background smoothed edges blend into it instead of being cut at half alpha.
void gif(const QString &name, int w, int h, int frames, int delayCs, const std::function<void(QPainter &, qreal)> &draw,
         const QColor &background)
{
    GifWriter writer;
    for (int i = 0; i < frames; ++i)
        writer.addFrame(render(w, h, [&](QPainter &p) { draw(p, qreal(i) / frames); }, background));
    // No folder is made here, unlike in save(), so a PNG in the same folder or below it has to be
    // saved first; drawAll() keeps to that order.
    QFile file(g_root + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(writer.encode(delayCs)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
    ++g_written;
}

// Twelve spokes whose strength falls behind the leading one.
void spinner(QPainter &p, const QColor &color, qreal phase, qreal inner, qreal outer, qreal width)
{
    // The phase must be below 1, which gives a lead of 0 to 11. With 12 frames the lead moves on
    // by one spoke per frame.
    const int lead = int(phase * 12);
    for (int i = 0; i < 12; ++i) {
        QColor c = color;
        // The strength depends on how far spoke i lies behind the lead. One step behind gives 0.15
        // + 0.85 = 1.0, two steps about 0.92, eleven steps about 0.23, and the lead itself has the
        // lowest value, 0.15. The strongest spoke is therefore the one just passed.
        c.setAlphaF(0.15 + 0.85 * ((12 - ((lead - i + 12) % 12)) % 12) / 11.0);
        p.setPen(pen(c, width));
        // Spoke 0 points straight up and the others follow clockwise: spoke 3 is at 0 degrees,
        // pointing right.
        const qreal a = qDegreesToRadians(90.0 - i * 30.0);
        p.drawLine(QPointF(50 + inner * qCos(a), 50 - inner * qSin(a)),
                   QPointF(50 + outer * qCos(a), 50 - outer * qSin(a)));
    }
}

// Calls one helper per picture or pair. Sizes are in pixels, while the drawings use the 100-unit
// width set up by render(), so a picture can change its size without its shapes changing as long
// as the proportions stay the same.
void drawAll()
{
    // Writes two files from one drawing: the base name with the first suffix gets false, with the
    // second true. The flag means whatever the suffixes say, pressed or hover.
    const auto pair = [](const QString &base, const char *normal, const char *pressed, int w, int h,
                         const std::function<void(QPainter &, bool)> &draw) {
        png(base + QLatin1String(normal), w, h, [&](QPainter &p) { draw(p, false); });
        png(base + QLatin1String(pressed), w, h, [&](QPainter &p) { draw(p, true); });
    };
    const auto normalPressed = [&](const QString &base, int w, int h,
                                   const std::function<void(QPainter &, bool)> &draw) {
        pair(base, "_normal.png", "_pressed.png", w, h, draw);
    };
    const auto greyRed = [](bool pressed) { return pressed ? kRed : kGrey; };

    // Title bar of the main window (white on the red band).
    normalPressed(QStringLiteral("ui/main_min_btn"), 30, 30, [](QPainter &p, bool pressed) {
        // The symbol is white in both states, so a press shows as a faint disc behind it, white at
        // 60 of 255 or about 24 percent.
        if (pressed)
            disc(p, QColor(255, 255, 255, 60));
        p.setPen(pen(Qt::white, 7));
        p.drawLine(QPointF(30, 52), QPointF(70, 52));
    });
    normalPressed(QStringLiteral("ui/main_close_btn"), 30, 30, [](QPainter &p, bool pressed) {
        if (pressed)
            disc(p, QColor(255, 255, 255, 60));
        cross(p, Qt::white, 32, 7);
    });
    normalPressed(QStringLiteral("ui/main_setting_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { gear(p, greyRed(pressed)); });
    normalPressed(QStringLiteral("ui/main_landing_btn"), 40, 40, [](QPainter &p, bool pressed) {
        disc(p, pressed ? kRedDark : kRed);
        arrowRight(p, Qt::white, 8);
    });
    png(QStringLiteral("ui/main_setting_support_bg.png"), 24, 24, [](QPainter &p) { question(p, kGrey); });
    // Twenty frames of 80 ms make a round of 1.6 seconds.
    gif(QStringLiteral("ui/main_finding.gif"), 160, 160, 20, 8,
        [](QPainter &p, qreal phase) {
            for (int ring = 0; ring < 3; ++ring) {
                // The three rings run a third of a round apart and wrap at 1. At phase 0.5 ring 2
                // has t = 0.167, hence radius 19.3 and alpha 0.75. A ring fades to nothing as it
                // nears radius 46, so its jump back to 14 goes unseen.
                const qreal t = std::fmod(phase + ring / 3.0, 1.0);
                QColor c = kRed;
                c.setAlphaF(0.9 * (1.0 - t));
                p.setPen(pen(c, 2.5));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(QPointF(50, 50), 14 + 32 * t, 14 + 32 * t);
            }
            disc(p, kRed, 50, 50, 13);
            p.save();
            // Moving to the centre, scaling and moving back shrinks the mark around (50, 50), so
            // its 100 units become 18 and fit on the disc of radius 13.
            p.translate(50, 50);
            p.scale(0.18, 0.18);
            p.translate(-50, -50);
            castMark(p, Qt::white, 8);
            p.restore();
        },
        Qt::white);
    pair(QStringLiteral("ui/devices_expansion_btn"), "_normal.png", "_pressed.png", 32, 32,
         [&](QPainter &p, bool pressed) { clock(p, greyRed(pressed)); });
    pair(QStringLiteral("ui/devices_expansion_btn"), "_check_normal.png", "_check_pressed.png", 32, 32,
         [](QPainter &p, bool pressed) {
             disc(p, pressed ? kRedDark : kRed);
             // Shrinks the clock around the centre: its outer radius of 40 becomes 28, which
             // leaves a red margin inside the disc.
             p.save();
             p.translate(50, 50);
             p.scale(0.7, 0.7);
             p.translate(-50, -50);
             clock(p, Qt::white);
             p.restore();
         });
    normalPressed(QStringLiteral("ui/devices_refresh_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { refresh(p, greyRed(pressed)); });
    png(QStringLiteral("ui/history_empty.png"), 160, 120, [](QPainter &p) {
        p.setPen(pen(kGreyLight, 2));
        p.setBrush(kPanel);
        p.drawPolygon(poly({QPointF(14, 40), QPointF(30, 16), QPointF(70, 16), QPointF(86, 40), QPointF(86, 66),
                                QPointF(14, 66)}));
        p.setBrush(Qt::white);
        // The front is painted over the lower part of the box, so the notch in its upper edge
        // shows the panel colour behind it. Swapping the two polygons would hide it.
        p.drawPolygon(poly({QPointF(14, 40), QPointF(36, 40), QPointF(40, 48), QPointF(60, 48), QPointF(64, 40),
                                QPointF(86, 40), QPointF(86, 66), QPointF(14, 66)}));
        p.setPen(pen(kLine, 2));
        p.drawLine(QPointF(40, 8), QPointF(42, 12));
        p.drawLine(QPointF(50, 5), QPointF(50, 11));
        p.drawLine(QPointF(60, 8), QPointF(58, 12));
    });

    // Connected page.
    png(QStringLiteral("ui/connected_signal_high.png"), 24, 18, [](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        for (int i = 0; i < 4; ++i) {
            // Heights are 18, 36, 54 and 72, and taking them from 72 puts all the bars on one base
            // line; the tallest just touches the top edge.
            const qreal h = 18 + i * 18;
            p.drawRoundedRect(QRectF(6 + i * 24, 72 - h, 16, h), 3, 3);
        }
    });
    png(QStringLiteral("ui/connected_share_tv_screen_bg.png"), 520, 330, [](QPainter &p) {
        // 100 x 63.5 units: bezel, screen, and a low stand.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x3C, 0x3C, 0x3C));
        p.drawRoundedRect(QRectF(1, 1, 98, 55), 2.5, 2.5);
        p.setBrush(QColor(0xF7, 0xF8, 0xF8));
        // The screen leaves a bezel of 2.2 units on all four sides. At 5.2 pixels per unit it
        // measures about 487 x 263 pixels.
        p.drawRect(QRectF(3.2, 3.2, 93.6, 50.6));
        p.setBrush(QColor(0x3C, 0x3C, 0x3C));
        p.drawRect(QRectF(47, 56, 6, 4));
        p.drawRoundedRect(QRectF(34, 60, 32, 2.5), 1, 1);
    });
    normalPressed(QStringLiteral("ui/connected_control_screen_full_btn"), 40, 40, [](QPainter &p, bool pressed) {
        roundTool(p, pressed, [](QPainter &q, const QColor &c) { corners(q, c, true); });
    });
    normalPressed(QStringLiteral("ui/connected_control_cancel_full_btn"), 40, 40, [](QPainter &p, bool pressed) {
        roundTool(p, pressed, [](QPainter &q, const QColor &c) { corners(q, c, false); });
    });
    pair(QStringLiteral("ui/connected_shortcut"), "_normal.png", "_pressed.png", 40, 40,
         [](QPainter &p, bool pressed) { roundTool(p, pressed, keyboard); });
    pair(QStringLiteral("ui/connected_cut"), "_normal.png", "_pressed.png", 40, 40,
         [](QPainter &p, bool pressed) { roundTool(p, pressed, leave); });
    normalPressed(QStringLiteral("ui/connected_share_button_btn"), 240, 56, [](QPainter &p, bool pressed) {
        // 100 x 23.3 units.
        p.setPen(QPen(pressed ? kRedDark : kRed, 0.9));
        p.setBrush(pressed ? kRedPale : QColor(Qt::white));
        // Half the pen's width, 0.45, lies outside the rectangle, so the outline ends at 99.85 and
        // 23.15 and is not clipped. A radius of 11 on a height of 22.1 makes the ends almost half
        // circles.
        p.drawRoundedRect(QRectF(0.6, 0.6, 98.8, 22.1), 11, 11);
    });
    pair(QStringLiteral("ui/connected_share_pause"), "_normal.png", "_pressed.png", 64, 64,
         [](QPainter &p, bool pressed) {
             disc(p, pressed ? kRedDark : kRed);
             p.setPen(pen(Qt::white, 10));
             // Two strokes 10 wide at 40 and 60 leave a gap as wide as a bar.
             p.drawLine(QPointF(40, 34), QPointF(40, 66));
             p.drawLine(QPointF(60, 34), QPointF(60, 66));
         });
    pair(QStringLiteral("ui/connected_share_play"), "_normal.png", "_pressed.png", 64, 64,
         [](QPainter &p, bool pressed) {
             disc(p, pressed ? kRedDark : kRed);
             p.setPen(pen(Qt::white, 6));
             p.setBrush(Qt::white);
             // The triangle is centred by its centre of gravity, (41 + 41 + 68) / 3 = 50, as
             // centring its box would make it look shifted to the left.
             p.drawPolygon(poly({QPointF(41, 32), QPointF(68, 50), QPointF(41, 68)}));
         });
    pair(QStringLiteral("ui/connected_share_stop"), "_normal.png", "_pressed.png", 64, 64,
         [](QPainter &p, bool pressed) {
             disc(p, pressed ? kGreyDark : kGrey);
             p.setPen(pen(Qt::white, 4));
             p.setBrush(Qt::white);
             p.drawRoundedRect(QRectF(35, 35, 30, 30), 3, 3);
         });
    // The flag stands for hover here. The 62.5 is the height in units of a 16 x 10 picture and has
    // to change with that size.
    pair(QStringLiteral("ui/connected_select_mirror"), "_normal.png", "_hover.png", 16, 10,
         [&](QPainter &p, bool hover) { chevronDown(p, greyRed(hover), 12, 62.5); });
    normalPressed(QStringLiteral("ui/connected_doc_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { document(p, greyRed(pressed)); });
    normalPressed(QStringLiteral("ui/connected_main_control_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { pointer(p, greyRed(pressed)); });
    normalPressed(QStringLiteral("ui/connected_group_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { people(p, greyRed(pressed)); });
    normalPressed(QStringLiteral("ui/connected_volume_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { speaker(p, greyRed(pressed), false); });
    normalPressed(QStringLiteral("ui/mute_volume_btn"), 32, 32,
                  [&](QPainter &p, bool pressed) { speaker(p, greyRed(pressed), true); });
    png(QStringLiteral("ui/connected_volume_background.png"), 56, 180, [](QPainter &p) {
        // 100 x 321 units: a white card with a soft edge.
        for (int i = 0; i < 4; ++i) {
            // Each outline lies 1.8 units inside the one before, which is also the pen's width, so
            // they join without gaps. Alpha rises inwards through 10, 16, 22 and 28, which gives
            // the soft edge; the card then covers the innermost rim.
            p.setPen(QPen(QColor(0, 0, 0, 10 + 6 * i), 1.8));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(1 + i * 1.8, 1 + i * 1.8, 98 - i * 3.6, 319 - i * 3.6), 14, 14);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(7, 7, 86, 307), 12, 12);
    });

    // Dialogs.
    normalPressed(QStringLiteral("ui/dialog_close_btn"), 26, 26,
                  [&](QPainter &p, bool pressed) { cross(p, greyRed(pressed), 28, 8); });
    png(QStringLiteral("ui/dialog_change_name_rename_picture.png"), 108, 108, [](QPainter &p) {
        disc(p, kRedPale);
        p.setPen(pen(kRed, 5));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(22, 30, 50, 36), 5, 5);
        p.setPen(pen(kGreyLight, 4));
        p.drawLine(QPointF(30, 42), QPointF(56, 42));
        p.drawLine(QPointF(30, 54), QPointF(48, 54));
        // Drawn last so that it lies over the card's lower-right part; its tip is at about (50,
        // 76).
        pencil(p, kRed, 64, 62, 40);
    });
    png(QStringLiteral("ui/abtout_dialog_logo.png"), 120, 120, productIcon);
    // A single still picture at phase 0 on a transparent ground, whereas loader.gif turns the same
    // spokes over white.
    png(QStringLiteral("ui/loading.png"), 64, 64, [](QPainter &p) { spinner(p, kRed, 0, 24, 42, 8); });
    png(QStringLiteral("ui/dailog_password_error.png"), 96, 96, [](QPainter &p) {
        disc(p, kRed);
        exclamation(p, Qt::white);
    });

    // Product icon (tray, window and title icons).
    png(QStringLiteral("res/icon.png"), 256, 256, productIcon);

    // The floating button that reopens the drawing tools.
    png(QStringLiteral("open.png"), 64, 64, [](QPainter &p) {
        disc(p, kRed);
        pencil(p, Qt::white, 50, 50, 56);
    });

    // The picker's close button: normal and hover.
    png(QStringLiteral("picker/close_normal.png"), 24, 24, [](QPainter &p) { cross(p, kGrey, 26, 8); });
    png(QStringLiteral("picker/close_hover.png"), 24, 24, [](QPainter &p) { cross(p, kRed, 26, 8); });

    // The preview windows: the toolbar's white symbols on its dark panel
    // (red while pressed), the tab that slides it in, the full-screen
    // button over the picture, and the drawing cursor.
    const auto whiteRed = [](bool pressed) { return pressed ? kRed : QColor(Qt::white); };
    pair(QStringLiteral("res/icon_home_right_panel"), ".png", "_pressed.png", 48, 48,
         [&](QPainter &p, bool pressed) {
             p.setPen(pen(whiteRed(pressed), 7));
             p.setBrush(Qt::NoBrush);
             p.drawPolyline(poly({QPointF(18, 48), QPointF(50, 20), QPointF(82, 48)}));
             p.drawPolyline(poly({QPointF(28, 42), QPointF(28, 80), QPointF(72, 80), QPointF(72, 42)}));
             p.drawLine(QPointF(50, 80), QPointF(50, 62));
         });
    pair(QStringLiteral("res/icon_right_panel_back"), ".png", "_pressed.png", 48, 48,
         [&](QPainter &p, bool pressed) {
             // Together with the scale this maps x to 100 - x and so turns the right arrow into a
             // left one. Nothing needs restoring, as render() makes a new painter for each
             // picture.
             p.translate(100, 0);
             p.scale(-1, 1);
             arrowRight(p, whiteRed(pressed), 7);
         });
    png(QStringLiteral("icon_right_panel_pen.png"), 48, 48, [](QPainter &p) { pencil(p, Qt::white, 50, 50, 62); });
    pair(QStringLiteral("icon_delete"), ".png", "_pressed.png", 48, 48, [&](QPainter &p, bool pressed) {
        const QColor color = whiteRed(pressed);
        p.setPen(pen(color, 6));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(22, 28), QPointF(78, 28));
        p.drawPolyline(poly({QPointF(40, 28), QPointF(40, 18), QPointF(60, 18), QPointF(60, 28)}));
        p.drawPolygon(poly({QPointF(28, 36), QPointF(72, 36), QPointF(67, 84), QPointF(33, 84)}));
        p.drawLine(QPointF(44, 46), QPointF(44, 74));
        p.drawLine(QPointF(56, 46), QPointF(56, 74));
    });
    png(QStringLiteral("ui/icon_mirror_volume_up.png"), 48, 48, [](QPainter &p) { speaker(p, Qt::white, false); });
    // The "down" picture shows the muted speaker with its cross, not a lower volume.
    png(QStringLiteral("ui/icon_mirror_volume_down.png"), 48, 48, [](QPainter &p) { speaker(p, Qt::white, true); });
    pair(QStringLiteral("res/icon_arrow_right"), ".png", "_pressed.png", 48, 48, [&](QPainter &p, bool pressed) {
        p.setPen(pen(whiteRed(pressed), 8));
        p.drawPolyline(poly({QPointF(38, 24), QPointF(64, 50), QPointF(38, 76)}));
    });
    png(QStringLiteral("res/icon_arrow_left.png"), 45, 99, [](QPainter &p) {
        // 100 x 220 units: a tab against the right edge with a chevron.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 70, 70, 160));
        // The rectangle runs to x = 128, past the picture's edge at 100, so its right-hand corners
        // are cut off and only the left ones look round.
        p.drawRoundedRect(QRectF(8, 40, 120, 140), 26, 26);
        p.setPen(pen(Qt::white, 10));
        p.drawPolyline(poly({QPointF(62, 80), QPointF(38, 110), QPointF(62, 140)}));
    });
    png(QStringLiteral("menu_fullscreen.png"), 32, 32, [](QPainter &p) {
        // A dark disc at about 43 percent keeps the white symbol visible over bright pictures too.
        disc(p, QColor(0, 0, 0, 110));
        corners(p, Qt::white, true);
    });
    png(QStringLiteral("menu_normal.png"), 32, 32, [](QPainter &p) {
        disc(p, QColor(0, 0, 0, 110));
        corners(p, Qt::white, false);
    });
    png(QStringLiteral("pencil2.png"), 18, 18, [](QPainter &p) {
        // The tip at the bottom-left pixel, the cursor's hot spot (0, 17).
        p.translate(50, 50);
        p.rotate(-90);
        p.translate(-50, -50);
        pencil(p, Qt::black, 54, 46, 118);
        pencil(p, kRed, 54, 46, 96);
    });

    // The drawing window's palette: white symbols on its dark panel.
    png(QStringLiteral("close.png"), 20, 20, [](QPainter &p) { cross(p, Qt::white, 28, 9); });
    png(QStringLiteral("pen_stete.png"), 32, 32, [](QPainter &p) { pencil(p, Qt::white, 50, 50, 70); });
    png(QStringLiteral("mouse_state.png"), 32, 32, [](QPainter &p) { pointer(p, Qt::white); });
    png(QStringLiteral("clear.png"), 32, 32, [](QPainter &p) {
        // An eraser: a tilted block with its rubber end, over a base line.
        p.save();
        p.translate(50, 44);
        // The turn is counter-clockwise, so the filled left end becomes the lower one. Its lowest
        // corner is at y = 74, which leaves room above the base line at 86.
        p.rotate(-40);
        p.setPen(pen(Qt::white, 6));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(-30, -14, 60, 28), 4, 4);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(-30, -14, 24, 28), 4, 4);
        // Undoes the tilt, so the base line comes out level.
        p.restore();
        p.setPen(pen(Qt::white, 6));
        p.drawLine(QPointF(20, 86), QPointF(80, 86));
    });

    // Widget kit.
    gif(QStringLiteral("loader.gif"), 32, 32, 12, 8,
        [](QPainter &p, qreal phase) { spinner(p, kRed, phase, 22, 44, 10); }, Qt::white);
    png(QStringLiteral("ic_v4_guide_hide_black_normal.png"), 16, 16, [](QPainter &p) {
        // The chevron is built for a height of 40 units, and the shift by 30 centres that band in
        // the square's 100.
        p.translate(0, 30);
        chevronDown(p, kText, 11, 40);
    });
    png(QStringLiteral("close_hover.png"), 20, 20, [](QPainter &p) { cross(p, Qt::white, 28, 9); });
}

} // namespace

// Exits with 0 when all pictures are written, 2 on wrong arguments and, from save() or gif(), 1
// when a file cannot be written.
int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin when it is built;
    // with this one no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object has removed the options Qt itself understands, so only
    // the program name and the folder may be left.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <resources folder>\n", argv[0]);
        return 2;
    }
    g_root = QString::fromLocal8Bit(argv[1]);
    drawAll();
    std::printf("%d pictures written under %s\n", g_written, qPrintable(g_root));
    return 0;
}
