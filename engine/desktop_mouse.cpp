/*
 * Runs a paced loop on a private thread that reads the pointer, maps its image corner into a 1920
 * x 1080 space and sends a header plus PNG as one UDP datagram. Starting launches doWork once per
 * object; the loop then runs until the atomic m_stop is raised, and m_running tells other threads
 * whether it is still alive. The static helpers keep no state, so scaling, header layout, PNG size
 * limit and bitmap conversion work without a running loop. Destruction stops the loop first and
 * joins the thread afterwards.
 */
#include "engine/desktop_mouse.h"

#include "core/logger.h"
#include "engine/castingsettings.h"
#include "engine/enginehelpers.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/screencapture.h"

#include <QBuffer>
#include <QHostAddress>
#include <QThread>
#include <QUdpSocket>

#include <cstring>
#include <memory>

namespace {

// The pointer with one request to the X server per read. The pointer is
// read through a one-pixel screen grabber, whose connection knows where the
// primary monitor is and hears when the screen's configuration changes;
// only then are the primary's size and position asked for again (asking on
// every read took two more round trips to the server sixty times a second).
class PointerSource {
public:
    // False when there is no pointer to read (no X server).
    bool read(plat::CursorImage *cursor, QSize *primary)
    {
        if (!m_grabber || m_grabber->screenChanged()) {
            m_grabber = std::make_unique<plat::ScreenGrabber>(QRect(0, 0, 1, 1));
            m_primary = plat::primaryRect().size();
        }
        *primary = m_primary;
        // The size is filled in even when this returns false, so callers must go by the result and
        // not by a valid size.
        return m_grabber->cursor(cursor);
    }

private:
    std::unique_ptr<plat::ScreenGrabber> m_grabber;
    QSize m_primary;
};

} // namespace

desktop_mouse::desktop_mouse(const QString &address, const CursorTiming &timing)
    : m_address(address), m_timing(timing)
{
}

desktop_mouse::~desktop_mouse()
{
    if (m_running)
        stopSendMouse();
    m_thread.join();
}

void desktop_mouse::startSendMouse()
{
    QMutexLocker lock(&m_mutex);
    if (m_thread.exists())
        return; // one run per object
    m_stop = 0;
    m_thread.start(this, &desktop_mouse::doWork, m_started);
}

void desktop_mouse::stopSendMouse()
{
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return;
    stopLoopAndWait(m_stop, m_running);
}

void desktop_mouse::pauseSendMouse(bool flag)
{
    m_paused = flag;
}

QPoint desktop_mouse::scaleToReceiver(const QPoint &corner, const QSize &primary)
{
    // Guards the divisions below; without a screen size the corner becomes (0, 0).
    if (primary.width() <= 0 || primary.height() <= 0)
        return QPoint();
    // On a 2560 pixel wide primary, x = 101 gives 193920 / 2560 = 75.75, plus 0.5 is 76.25, so 76.
    // For x = -100 the quotient is -75, and -74.5 truncates to -74.
    const int x = int(double(float(corner.x() * 1920) / float(primary.width())) + 0.5);
    const int y = int(double(float(corner.y() * 1080) / float(primary.height())) + 0.5);
    return QPoint(x, y);
}

QByteArray desktop_mouse::getCursorPngData(const QImage &image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return QByteArray();
    QByteArray png;
    {
        // The inner scope destroys this buffer before png is measured, cleared or written through
        // a second buffer.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (png.size() <= PngLimit)
        return png;
    png.clear();
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&buffer, "PNG");
    return png;
}

void desktop_mouse::writeHeader(uchar *header, int shown, int x, int y, quint32 pngLength)
{
    // The five fields fill bytes 0 to 19; this leaves bytes 20 to 31 zero. Negative coordinates
    // travel as two's complement, so x = -74 is written as 0xFFFFFFB6.
    std::memset(header, 0, HeaderSize);
    const quint32 fields[5] = {0x2929, quint32(shown), quint32(x), quint32(y), pngLength};
    for (int f = 0; f < 5; ++f)
        enginehelpers::writeLE32(header, f * 4, fields[f]);
}

void desktop_mouse::alphaFromMask(QImage *colour, const uchar *mask, int maskStride)
{
    if (!colour || colour->format() != QImage::Format_ARGB32 || !mask)
        return;
    // The whole bitmap is checked before a pixel is written: a single nonzero alpha byte leaves
    // the image untouched.
    for (int y = 0; y < colour->height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(colour->constScanLine(y));
        for (int x = 0; x < colour->width(); ++x) {
            if (line[x] >> 24)
                return; // the bitmap has alpha of its own
        }
    }
    for (int y = 0; y < colour->height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(colour->scanLine(y));
        for (int x = 0; x < colour->width(); ++x) {
            // Pixel x = 10 is tested in byte 1 of its row with 0x80 >> 2 = 0x20.
            const bool transparent = mask[y * maskStride + x / 8] & (0x80 >> (x % 8));
            line[x] = (line[x] & 0x00ffffffu) | (transparent ? 0u : 0xff000000u);
        }
    }
}

QImage desktop_mouse::monochromeImage(const uchar *masks, int width, int height, int maskStride)
{
    if (!masks || width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        const uchar *andRow = masks + y * maskStride;
        // The XOR mask begins `height` rows down, so `masks` must hold twice `height` rows. For a
        // 32 x 32 pointer with a stride of 4 it starts at byte 128.
        const uchar *xorRow = masks + (y + height) * maskStride;
        for (int x = 0; x < width; ++x) {
            const int bit = 0x80 >> (x % 8);
            const bool andBit = andRow[x / 8] & bit;
            const bool xorBit = xorRow[x / 8] & bit;
            if (!andBit)
                line[x] = xorBit ? 0xffffffffu : 0xff000000u;
            else
                line[x] = xorBit ? 0xff000000u : 0x00000000u;
        }
    }
    return image;
}

void desktop_mouse::doWork()
{
    // Set before m_started, so a starter released by m_started does not see a loop that has yet to
    // begin.
    m_running = 1;
    m_started = true;
    QUdpSocket socket;
    const QHostAddress address(m_address);
    const quint32 start = plat::tickCountMs();
    quint32 last = 0;
    bool first = true;
    QByteArray datagram;
    datagram.reserve(524288);
    plat::CursorImage cursor;
    PointerSource pointer;
    // The pointer's PNG, encoded again only when its image changed (the
    // image is kept between reads while the shape stays the same).
    QByteArray png;
    qint64 pngKey = 0; // a null image's key: nothing encoded yet

    while (m_running && !m_stop) {
        // Unsigned subtraction keeps the interval right when the millisecond counter wraps round
        // to 0.
        const quint32 since = plat::tickCountMs() - last;
        if (!first && since < quint32(m_timing.intervalMs))
            QThread::msleep(ulong(quint32(m_timing.intervalMs) - since));
        first = false;
        // Updating `last` makes the next pass sleep a full interval, so this branch polls the
        // setting without spinning.
        if (readExtendScreenEnable() != 0) {
            last = plat::tickCountMs();
            continue;
        }

        QSize primary;
        const bool have = pointer.read(&cursor, &primary);
        int shown = 0;
        QPoint corner;
        if (have) {
            shown = 1;
            corner = scaleToReceiver(cursor.pos - cursor.hot, primary);
        }
        if (have && cursor.image.cacheKey() != pngKey) {
            png = getCursorPngData(cursor.image);
            pngKey = cursor.image.cacheKey();
        }
        // A hidden pointer sends an empty shape, but png keeps the last encoding, so the same
        // image needs no new one when it reappears.
        const QByteArray shape = have ? png : QByteArray();
        datagram.resize(HeaderSize);
        writeHeader(reinterpret_cast<uchar *>(datagram.data()), shown, corner.x(), corner.y(), quint32(shape.size()));
        datagram.append(shape);
        if (!m_paused) {
            socket.writeDatagram(datagram, address, Port);
            socket.flush();
        }
        last = plat::tickCountMs();
    }
    if (plat::tickCountMs() - start < 100)
        QThread::msleep(50);
    m_running = 0;
    m_stop = 0;
}
