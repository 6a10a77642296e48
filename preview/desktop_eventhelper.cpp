#include "preview/desktop_eventhelper.h"

#include "core/logger.h"
#include "platform/clock.h"

#include <QMouseEvent>
#include <QTcpSocket>
#include <QWidget>

#include <cmath>

namespace {

constexpr int PictureWidth = 1280;
constexpr int PictureHeight = 720;

QMutex clockMutex;
std::function<quint32()> clockOverride;

quint32 now()
{
    QMutexLocker lock(&clockMutex);
    return clockOverride ? clockOverride() : plat::tickCountMs();
}

// The time of the last move of each kind, process-wide; none at first.
struct MoveClock {
    bool any = false;
    quint32 last = 0;
};
MoveClock moveClocks[2];

QByteArray number(int value)
{
    return QByteArray::number(value);
}

// The message as it may appear in the log: line ends shown, and no typed text.
QString logText(const QByteArray &message)
{
    if (message.startsWith("CONTENT\r\n")) {
        const int space = message.indexOf(' ');
        return QStringLiteral("CONTENT (%1 characters)").arg(QString::fromLatin1(message.mid(12, space - 12)));
    }
    QString text = QString::fromUtf8(message);
    text.replace(QLatin1String("\r\n"), QLatin1String("\\r\\n"));
    return text;
}

} // namespace

desktop_eventhelper::desktop_eventhelper(const QString &receiverAddress) : m_address(receiverAddress)
{
    LOG_DEBUG() << "desktop_eventhelper::desktop_eventhelper";
}

desktop_eventhelper::~desktop_eventhelper()
{
    // run() uses this object's members: end it while they exist.
    stop();
}

void desktop_eventhelper::setClock(std::function<quint32()> clock)
{
    QMutexLocker lock(&clockMutex);
    clockOverride = std::move(clock);
}

bool desktop_eventhelper::moveAllowed(MoveKind kind)
{
    static QMutex mutex;
    const quint32 t = now();
    QMutexLocker lock(&mutex);
    MoveClock &clock = moveClocks[kind];
    if (clock.any && t - clock.last < MoveIntervalMs)
        return false;
    clock.any = true;
    clock.last = t;
    return true;
}

QPoint desktop_eventhelper::pictureSpace(const QWidget *reference, const QPointF &position)
{
    const int width = qMax(1, reference->width());
    const int height = qMax(1, reference->height());
    // Whole pixels, halves upward; the divisions truncate toward zero.
    const int x = int(std::floor(position.x() + 0.5));
    const int y = int(std::floor(position.y() + 0.5));
    return QPoint(x * PictureWidth / width, y * PictureHeight / height);
}

void desktop_eventhelper::enqueue(const QByteArray &message)
{
    QMutexLocker lock(&m_mutex);
    if (!m_accepting)
        return;
    m_queue.push_back(message);
    LOG_DEBUG() << "desktop_eventhelper" << qPrintable(logText(message));
}

int desktop_eventhelper::pendingMessages()
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size());
}

void desktop_eventhelper::keySendEvent(int code)
{
    enqueue("KEYEVENT\r\n" + number(code) + "\r\n\r\n");
}

void desktop_eventhelper::sendMenuKey(int code)
{
    enqueue("KEYEVENT\r\n" + number(code) + "\r\n");
}

void desktop_eventhelper::sendInputContentEvent(const QString &text)
{
    // The length counts UTF-16 code units, the text goes as UTF-8.
    enqueue("CONTENT\r\n1\r\n" + number(text.size()) + ' ' + text.toUtf8() + "\r\n\r\n");
}

void desktop_eventhelper::enqueueTouch(const char *action, QWidget *reference, QMouseEvent *event)
{
    const QPoint p = pictureSpace(reference, event->localPos());
    enqueue(QByteArray("MIRRORTOUCHEVENT\r\n") + action + "\r\n{" + number(p.x()) + ',' + number(p.y()) + "}\r\n");
}

void desktop_eventhelper::sendTouchPress(QWidget *reference, QMouseEvent *event)
{
    enqueueTouch("0", reference, event);
}

void desktop_eventhelper::sendTouchMove(QWidget *reference, QMouseEvent *event)
{
    if (moveAllowed(TouchMove))
        enqueueTouch("2", reference, event);
}

void desktop_eventhelper::sendTouchRelease(QWidget *reference, QMouseEvent *event)
{
    if (event->button() != Qt::RightButton) {
        enqueueTouch("1", reference, event);
        return;
    }
    const QPoint p = pictureSpace(reference, event->localPos());
    enqueue("SWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{" + number(p.x()) + ',' + number(p.y()) + "}\r\n");
}

void desktop_eventhelper::sendPenStyle(int argb, int width)
{
    enqueue("PEN_STYLE\r\n" + number(argb) + "\r\n" + number(width) + "\r\n\r\n");
}

void desktop_eventhelper::enqueuePaint(char action, QWidget *reference, QMouseEvent *event)
{
    const QPoint p = pictureSpace(reference, event->localPos());
    enqueue(QByteArray("PAINT_MSG\r\n") + action + ' ' + number(p.x()) + ' ' + number(p.y()) + "\r\n\r\n");
}

void desktop_eventhelper::sendPaintPress(QWidget *reference, QMouseEvent *event)
{
    enqueuePaint('0', reference, event);
}

void desktop_eventhelper::sendPaintMove(QWidget *reference, QMouseEvent *event)
{
    if (moveAllowed(PaintMove))
        enqueuePaint('2', reference, event);
}

void desktop_eventhelper::sendPaintRelease(QWidget *reference, QMouseEvent *event)
{
    enqueuePaint('1', reference, event);
}

void desktop_eventhelper::sendDrawMode(bool on)
{
    enqueue(on ? QByteArray("DRAW\r\n1\r\n\r\n") : QByteArray("DRAW\r\n0\r\n\r\n"));
}

void desktop_eventhelper::clearDraw()
{
    enqueue("CLEAR\r\ntrue\r\n\r\n");
}

void desktop_eventhelper::sendStartDeDerivo()
{
    enqueue("DEDerivoStart\r\n0\r\n");
}

void desktop_eventhelper::sendStopDeDerivo()
{
    enqueue("DEDerivoStop\r\n0\r\n");
}

void desktop_eventhelper::run()
{
    QTcpSocket socket;
    socket.connectToHost(m_address, CommandPort);
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        LOG_WARN() << "eventHelper Connect 8121 failed!";
    } else {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        for (;;) {
            QByteArray message;
            {
                QMutexLocker lock(&m_mutex);
                if (m_queue.empty()) {
                    if (!isWorking())
                        break;
                } else {
                    message = std::move(m_queue.front());
                    m_queue.pop_front();
                }
            }
            if (message.isEmpty()) {
                QThread::msleep(5);
                continue;
            }
            // Write errors are not acted on: the message is gone either way.
            socket.write(message);
            socket.flush();
            socket.waitForBytesWritten(100);
        }
    }
    {
        QMutexLocker lock(&m_mutex);
        m_accepting = false;
        m_queue.clear();
    }
    socket.close();
    LOG_DEBUG() << "desktop_event thread exit.";
}
