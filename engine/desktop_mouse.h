#pragma once

#include "engine/ownthread.h"
#include "platform/cursor.h"

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>

#include <atomic>

// The cursor sender's pacing; tests may stretch it.
struct CursorTiming {
    int intervalMs = 16; // at least this long between two datagrams
};

// Sends the mouse pointer to a receiver that draws it itself: about sixty
// times a second one UDP datagram to port 51050 of the receiver, a 32-byte
// little-endian header (0x2929, shown 1/0, x and y of the pointer image's
// top-left corner in a 1920 x 1080 space, PNG length, twelve zero bytes)
// followed by the pointer image as PNG, encoded again at 16 x 16 when it
// would be longer than 1350 bytes (one Ethernet frame). Nothing is sent
// while the extended screen is on.
class desktop_mouse : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 Port = 51050;
    static constexpr int HeaderSize = 32;
    static constexpr int PngLimit = 1350;

    explicit desktop_mouse(const QString &address, const CursorTiming &timing = CursorTiming());
    ~desktop_mouse() override;

    void startSendMouse();
    void stopSendMouse();
    // Asks the loop to end and returns at once.
    void requestStop() { m_stop = 1; }
    bool isPaused() const { return m_paused; }

    // The corner of a pointer image in the receiver's 1920 x 1080 space:
    // the position less the hot spot, scaled by the primary screen's size
    // (single precision, +0.5, truncated towards zero); negative left of or
    // above the primary screen.
    static QPoint scaleToReceiver(const QPoint &corner, const QSize &primary);
    // The image as PNG; longer than PngLimit: the image scaled to fit 16 x 16
    // (aspect kept, smooth) as PNG, whatever its size. Empty for no image.
    static QByteArray getCursorPngData(const QImage &image);
    static void writeHeader(uchar *header, int shown, int x, int y, quint32 pngLength);

    // Pointer bitmaps as Windows keeps them, for pointers handed over in that
    // form: a 32-bit colour bitmap whose alpha bytes are all 0 takes its
    // alpha from the mask (bit 0 opaque, 1 transparent, most significant bit
    // first, rows of `maskStride` bytes); a monochrome pointer is an AND
    // mask above an XOR mask (AND 0 XOR 0 black, AND 0 XOR 1 white, AND 1
    // XOR 1 black, AND 1 XOR 0 transparent). X11 pointers are always ARGB.
    static void alphaFromMask(QImage *colour, const uchar *mask, int maskStride);
    static QImage monochromeImage(const uchar *masks, int width, int height, int maskStride);

public slots:
    void doWork();
    // While set, datagrams are built but not sent; the first one after
    // clearing goes out at once.
    void pauseSendMouse(bool flag);

private:
    QString m_address;
    CursorTiming m_timing;
    OwnThread m_thread;
    QMutex m_mutex;
    std::atomic<int> m_running{0};
    std::atomic<bool> m_started{false};
    std::atomic<int> m_stop{0};
    std::atomic<bool> m_paused{false};
};
