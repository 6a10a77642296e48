#include "preview/desktop_eventhelper.h"

#include "core/logger.h"
#include "platform/clock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTcpSocket>
#include <QTimer>
#include <QWaitCondition>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include <sys/socket.h>

namespace {

constexpr int PictureWidth = 1280;
constexpr int PictureHeight = 720;
// The worker's waits on the socket, so that it notices a stop at once.
constexpr int SliceMs = 20;
// What the receiver sends is read only to be thrown away; the socket takes
// in this much of it at a time.
constexpr qint64 DiscardBytes = 16 * 1024;
// Presses of one kind still waiting for their releases that are kept track of.
constexpr size_t MaxOpenPresses = 16;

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

// Every channel alive, oldest first: a new one looks here for earlier
// channels to its receiver that are still stopping.
struct Registry {
    QMutex mutex;
    QWaitCondition closed; // a channel closed its connection
    std::vector<desktop_eventhelper *> channels;
};

Registry &registry()
{
    static Registry r;
    return r;
}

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
    QMutexLocker lock(&registry().mutex);
    registry().channels.push_back(this);
}

desktop_eventhelper::~desktop_eventhelper()
{
    // run() uses this object's members: end it while they exist.
    stop();
    QMutexLocker lock(&registry().mutex);
    std::vector<desktop_eventhelper *> &channels = registry().channels;
    channels.erase(std::remove(channels.begin(), channels.end(), this), channels.end());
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

void desktop_eventhelper::enqueue(const QByteArray &message, Role role, MoveKind kind)
{
    QMutexLocker lock(&m_mutex);
    if (!m_accepting)
        return;
    std::vector<quint64> &open = m_open[kind];
    quint64 pair = 0;
    switch (role) {
    case Role::Kept:
        break;
    case Role::PenStyle:
        // A pen style opens the stroke that follows it; one before it whose
        // stroke never came is forgotten.
        if (m_styledPair)
            forgetLocked(m_styledPair);
        pair = m_styledPair = ++m_lastPair;
        break;
    case Role::Press:
        if (kind == PaintMove && m_styledPair)
            pair = std::exchange(m_styledPair, 0);
        else
            pair = ++m_lastPair;
        open.push_back(pair);
        // Presses whose releases never came are not kept track of forever.
        if (open.size() > MaxOpenPresses) {
            forgetLocked(open.front());
            open.erase(open.begin());
        }
        break;
    case Role::Move:
        pair = open.empty() ? 0 : open.back();
        break;
    case Role::Release:
        // A release of a press this channel never saw goes as it is.
        if (!open.empty()) {
            pair = open.back();
            open.pop_back();
        }
        break;
    }
    const auto withdrawn = std::find(m_withdrawn.begin(), m_withdrawn.end(), pair);
    if (pair && withdrawn != m_withdrawn.end()) {
        // The rest of a touch or stroke whose press was withdrawn.
        ++m_dropped;
        if (role == Role::Release)
            m_withdrawn.erase(withdrawn);
        return;
    }
    m_queue.push_back(Queued{message, role, pair});
    LOG_DEBUG() << "desktop_eventhelper" << qPrintable(logText(message));
    if (int(m_queue.size()) > MaxQueuedMessages)
        dropOneLocked();
}

void desktop_eventhelper::dropOneLocked()
{
    const int before = m_dropped;
    const auto oldest = [this](auto test) { return std::find_if(m_queue.begin(), m_queue.end(), test); };
    const auto move = oldest([](const Queued &q) { return q.role == Role::Move; });
    if (move != m_queue.end()) {
        m_queue.erase(move);
        ++m_dropped;
    } else {
        // A press still queued has not gone out: its touch or stroke can
        // go whole. (A pen style waits before its press.)
        const auto opening =
            oldest([](const Queued &q) { return q.pair && (q.role == Role::Press || q.role == Role::PenStyle); });
        if (opening != m_queue.end())
            withdrawLocked(opening->pair);
    }
    // (Only messages that are never dropped wait: they all stay.)
    if (m_dropped > before && (before == 0 || before / 100 != m_dropped / 100))
        LOG_WARN() << "desktop_eventhelper: the receiver takes no messages;" << m_dropped << "dropped so far";
}

void desktop_eventhelper::withdrawLocked(quint64 pair)
{
    const auto end = std::remove_if(m_queue.begin(), m_queue.end(), [pair](const Queued &q) { return q.pair == pair; });
    m_dropped += int(m_queue.end() - end);
    m_queue.erase(end, m_queue.end());
    // Still open (its release, or its press, has not come): what comes of
    // it later is dropped as it comes.
    bool open = m_styledPair == pair;
    for (const std::vector<quint64> &presses : m_open)
        open = open || std::find(presses.begin(), presses.end(), pair) != presses.end();
    if (open)
        m_withdrawn.push_back(pair);
}

void desktop_eventhelper::forgetLocked(quint64 pair)
{
    m_withdrawn.erase(std::remove(m_withdrawn.begin(), m_withdrawn.end(), pair), m_withdrawn.end());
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
    const Role role = action[0] == '0' ? Role::Press : action[0] == '2' ? Role::Move : Role::Release;
    enqueue(QByteArray("MIRRORTOUCHEVENT\r\n") + action + "\r\n{" + number(p.x()) + ',' + number(p.y()) + "}\r\n",
            role, TouchMove);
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
            Role::Release, TouchMove);
}

void desktop_eventhelper::sendPenStyle(int argb, int width)
{
    enqueue("PEN_STYLE\r\n" + number(argb) + "\r\n" + number(width) + "\r\n\r\n", Role::PenStyle, PaintMove);
}

void desktop_eventhelper::enqueuePaint(char action, QWidget *reference, QMouseEvent *event)
{
    const QPoint p = pictureSpace(reference, event->localPos());
    const Role role = action == '0' ? Role::Press : action == '2' ? Role::Move : Role::Release;
    enqueue(QByteArray("PAINT_MSG\r\n") + action + ' ' + number(p.x()) + ' ' + number(p.y()) + "\r\n\r\n", role,
            PaintMove);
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
    waitForEarlierStops();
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
    {
        QMutexLocker lock(&registry().mutex);
        m_closed = true;
        registry().closed.wakeAll();
    }
    LOG_DEBUG() << "desktop_event thread exit.";
}

int desktop_eventhelper::earlierStoppingLocked()
{
    int stopping = 0;
    for (desktop_eventhelper *other : registry().channels) {
        if (other == this)
            break;
        // (A stop is asked for only while the other's work runs.)
        if (other->m_address == m_address && other->stopToken().isRequested() && !other->m_closed)
            ++stopping;
    }
    return stopping;
}

void desktop_eventhelper::waitForEarlierStops()
{
    QMutexLocker lock(&registry().mutex);
    int stopping = earlierStoppingLocked();
    if (stopping == 0)
        return;
    LOG_DEBUG() << "eventHelper: waiting for" << stopping << "earlier channels to" << m_address << "to close";
    // Woken when a channel closes; each earlier one gets the time anew
    // (previews closed in a row close one after the other). A stop of this
    // channel does not end the wait: what it has queued (a start and a stop
    // request, or the stop alone) must not overtake the earlier stop either.
    QElapsedTimer clock;
    clock.start();
    while (stopping > 0) {
        if (clock.elapsed() >= EarlierStopWaitMs) {
            LOG_WARN() << "eventHelper: an earlier channel to" << m_address << "is still closing; connecting anyway";
            return;
        }
        registry().closed.wait(&registry().mutex, SliceMs);
        const int still = earlierStoppingLocked();
        if (still < stopping)
            clock.restart();
        stopping = still;
    }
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
    // This side of the connection is ended: all is written.
    bool ended = false;
    for (;;) {
        if (socket.bytesAvailable() > 0)
            socket.skip(socket.bytesAvailable());
        // A connection lost on the way: messages keep being taken and dropped.
        // (After this side ended, the receiver closing its side ends it too.)
        const bool lost = socket.state() != QAbstractSocket::ConnectedState;
        bool queueEmpty = false;
        bool stopping = false;
        bool endNow = false;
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
            // Stopping, and everything queued before the stop is with the
            // system: nothing more is taken, and this side ends.
            if (stopping && queueEmpty && !lost && !ended && socket.bytesToWrite() == 0) {
                m_accepting = false;
                ended = endNow = true;
            }
        }
        if (!lost && socket.bytesToWrite() > 0)
            socket.flush(); // as much as the system takes, without waiting
        if (endNow) {
            // The receiver reads up to this end and then closes its side:
            // once it has, it has read the stop request. A channel to it
            // that opens after this one closed cannot overtake it.
            ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        }
        if (stopping) {
            if (queueEmpty && lost)
                return;
            if (stopAt < 0) {
                stopAt = clock.elapsed() + StopGraceMs;
            } else if (clock.elapsed() >= stopAt) {
                if (ended)
                    LOG_DEBUG() << "eventHelper: the receiver did not close its side; closing";
                else
                    LOG_WARN() << "eventHelper: the receiver took nothing more; closing with" << pendingMessages()
                               << "messages and" << socket.bytesToWrite() << "bytes unsent";
                return;
            }
        }
        if (ended)
            socket.waitForReadyRead(SliceMs); // the receiver's end, or bytes to throw away
        else if (!lost && socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(SliceMs);
        else if (queueEmpty)
            QThread::msleep(5);
    }
}
