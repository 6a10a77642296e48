#include "preview/desktop_eventhelper.h"

#include "core/logger.h"
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <cmath>

namespace {

constexpr int PictureWidth = 1280;
constexpr int PictureHeight = 720;
// The worker's waits on the socket, so that it notices a stop at once.
constexpr int SliceMs = 20;
// What the receiver sends is read only to be thrown away; the socket takes
// in this much of it at a time.
constexpr qint64 DiscardBytes = 16 * 1024;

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

desktop_eventhelper::desktop_eventhelper(const QString &receiverAddress, int connectTimeoutMs)
    : m_address(receiverAddress), m_connectTimeoutMs(connectTimeoutMs)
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

void desktop_eventhelper::enqueue(const QByteArray &message, Priority priority)
{
    QMutexLocker lock(&m_mutex);
    if (!m_accepting)
        return;
    m_queue.push_back(Queued{message, priority});
    LOG_DEBUG() << "desktop_eventhelper" << qPrintable(logText(message));
    if (int(m_queue.size()) > MaxQueuedMessages)
        dropOneLocked();
}

void desktop_eventhelper::dropOneLocked()
{
    for (Priority droppable : {Priority::Move, Priority::Pointer}) {
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (it->priority != droppable)
                continue;
            if (m_dropped++ % 100 == 0) {
                LOG_WARN() << "desktop_eventhelper: the receiver takes no messages;" << m_dropped << "dropped so far";
            }
            m_queue.erase(it);
            return;
        }
    }
    // Only messages that are never dropped wait: they all stay.
}

int desktop_eventhelper::pendingMessages()
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size());
}

int desktop_eventhelper::droppedMessages()
{
    QMutexLocker lock(&m_mutex);
    return m_dropped;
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
    enqueue(QByteArray("MIRRORTOUCHEVENT\r\n") + action + "\r\n{" + number(p.x()) + ',' + number(p.y()) + "}\r\n",
            action[0] == '2' ? Priority::Move : Priority::Pointer);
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
    enqueue("SWICHEVENT\r\n1\r\n\r\nTOUCHLOGNPRESS\r\n{" + number(p.x()) + ',' + number(p.y()) + "}\r\n",
            Priority::Pointer);
}

void desktop_eventhelper::sendPenStyle(int argb, int width)
{
    enqueue("PEN_STYLE\r\n" + number(argb) + "\r\n" + number(width) + "\r\n\r\n", Priority::Pointer);
}

void desktop_eventhelper::enqueuePaint(char action, QWidget *reference, QMouseEvent *event)
{
    const QPoint p = pictureSpace(reference, event->localPos());
    enqueue(QByteArray("PAINT_MSG\r\n") + action + ' ' + number(p.x()) + ' ' + number(p.y()) + "\r\n\r\n",
            action == '2' ? Priority::Move : Priority::Pointer);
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
    // Whatever the receiver sends is thrown away; the socket keeps little of it.
    socket.setReadBufferSize(DiscardBytes);
    if (connectSocket(socket)) {
        socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        writeQueue(socket);
    }
    {
        QMutexLocker lock(&m_mutex);
        m_accepting = false;
        m_queue.clear();
    }
    // Closing never waits: what the system took still goes out after it.
    socket.abort();
    LOG_DEBUG() << "desktop_event thread exit.";
}

bool desktop_eventhelper::connectSocket(QTcpSocket &socket)
{
    // The socket's own wait gives up on the connection when it times out,
    // so the attempt runs in an event loop of this thread that looks at the
    // clock and the stop request every slice.
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    qint64 stopAt = -1;
    bool stopped = false;
    const auto settled = [&socket] {
        return socket.state() == QAbstractSocket::ConnectedState || socket.state() == QAbstractSocket::UnconnectedState;
    };
    const auto check = [&] {
        if (settled() || clock.elapsed() >= m_connectTimeoutMs) {
            loop.quit();
            return;
        }
        // A stop while connecting: the stop request still goes if the
        // connection comes within the grace.
        if (!isWorking()) {
            if (stopAt < 0) {
                stopAt = clock.elapsed() + StopGraceMs;
            } else if (clock.elapsed() >= stopAt) {
                stopped = true;
                loop.quit();
            }
        }
    };
    connect(&socket, &QAbstractSocket::stateChanged, &loop, check);
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, check);
    tick.start(SliceMs);
    socket.connectToHost(m_address, CommandPort);
    if (!settled())
        loop.exec();
    if (socket.state() == QAbstractSocket::ConnectedState)
        return true;
    if (stopped)
        LOG_WARN() << "eventHelper: stopped before the connection to 8121 was made";
    else
        LOG_WARN() << "eventHelper Connect 8121 failed!";
    return false;
}

void desktop_eventhelper::writeQueue(QTcpSocket &socket)
{
    QElapsedTimer clock;
    clock.start();
    qint64 stopAt = -1;
    for (;;) {
        if (socket.bytesAvailable() > 0)
            socket.skip(socket.bytesAvailable());
        // A connection lost on the way: messages keep being taken and dropped.
        const bool lost = socket.state() != QAbstractSocket::ConnectedState;
        bool queueEmpty = false;
        bool stopping = false;
        {
            QMutexLocker lock(&m_mutex);
            // Asked under the lock and before the queue is looked at: what
            // was queued before the stop is in the queue by now.
            stopping = !isWorking();
            // The socket is given no more than it can hand on soon; the
            // rest waits in the queue, where the bound applies.
            while (!m_queue.empty() && (lost || socket.bytesToWrite() < WriteAheadBytes)) {
                if (!lost)
                    socket.write(m_queue.front().bytes);
                m_queue.pop_front();
            }
            queueEmpty = m_queue.empty();
        }
        if (!lost && socket.bytesToWrite() > 0)
            socket.flush(); // as much as the system takes, without waiting
        if (stopping) {
            if (queueEmpty && (lost || socket.bytesToWrite() == 0))
                return;
            if (stopAt < 0) {
                stopAt = clock.elapsed() + StopGraceMs;
            } else if (clock.elapsed() >= stopAt) {
                LOG_WARN() << "eventHelper: the receiver took nothing more; closing with" << pendingMessages()
                           << "messages and" << socket.bytesToWrite() << "bytes unsent";
                return;
            }
        }
        if (!lost && socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(SliceMs);
        else if (queueEmpty)
            QThread::msleep(5);
    }
}
