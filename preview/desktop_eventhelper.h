#pragma once

#include "core/desktop_thread.h"

#include <QByteArray>
#include <QMutex>
#include <QPoint>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class QMouseEvent;
class QTcpSocket;
class QWidget;

// The preview's event channel: one TCP connection to the receiver's command
// port 8121 for as long as a preview runs, carrying short text messages
// (keys, typed text, touches, pen strokes, drawing mode, clearing, and the
// requests to start and stop mirroring the receiver's screen to the PC).
//
// The sending operations may be called from any thread: each only builds
// its message and queues it, and never waits for the network. The worker's
// own thread connects (3000 ms at most) and writes the queue out in order;
// nothing is read (what the receiver sends is discarded). When the
// connection cannot be made the worker ends, and from then on messages are
// dropped instead of queued.
//
// A receiver that takes its messages slowly or not at all costs bounded
// memory: the socket holds at most WriteAheadBytes not yet taken by the
// system, and beyond MaxQueuedMessages waiting something that may go is
// dropped: the oldest move; when no move waits, the oldest touch or stroke
// whose press has not gone out yet, whole (its press, its moves, its
// release, and a stroke's pen style), and whatever of it comes later. A
// press and its release thus reach the receiver both or neither: a release
// whose press has gone out is never dropped. Keys, typed text, the drawing
// mode, clearing and the start and stop requests are never dropped either.
// What goes out keeps its bytes and its order.
//
// stop() (of desktop_thread) is bounded: the worker writes out what was
// queued before it, the stop request included, then ends its side of the
// connection and waits for the receiver to close its own, which tells that
// the receiver has read everything; all this for at most StopGraceMs (also
// while the connection is still being made), and then it closes.
//
// Channels to one receiver follow each other: a channel waits before it
// connects until every earlier channel to the same address that was asked
// to stop has closed, giving each at most EarlierStopWaitMs (also when it
// is itself stopped meanwhile: its own start and stop requests must not
// overtake the earlier stop either). So a preview opened right after
// another was closed reaches the receiver after that one's stop request,
// which would otherwise end it.
//
// Positions go to the receiver in a 1280 x 720 picture space: x = X x 1280
// / width of the reference widget, y = Y x 720 / its height, where (X, Y)
// is the mouse position in that widget rounded to whole pixels; positions
// past the widget's edges are sent as they are.
class desktop_eventhelper : public desktop_thread {
    Q_OBJECT
public:
    static constexpr quint16 CommandPort = 8121;
    static constexpr int ConnectTimeoutMs = 3000;
    static constexpr quint32 MoveIntervalMs = 16;
    static constexpr int MaxQueuedMessages = 256;
    static constexpr qint64 WriteAheadBytes = 64 * 1024;
    static constexpr int StopGraceMs = 300;
    // An earlier channel's stop ends within its own grace; twice that
    // leaves room for a busy machine.
    static constexpr int EarlierStopWaitMs = 2 * StopGraceMs;

    // `connectTimeoutMs`: how long the connection may take (tests lengthen it).
    explicit desktop_eventhelper(const QString &receiverAddress, int connectTimeoutMs = ConnectTimeoutMs);
    ~desktop_eventhelper() override;

    void keySendEvent(int code);
    void sendMenuKey(int code);
    void sendInputContentEvent(const QString &text);
    void sendTouchPress(QWidget *reference, QMouseEvent *event);
    // At most one every 16 ms (process-wide); others are dropped.
    void sendTouchMove(QWidget *reference, QMouseEvent *event);
    // The right button is a long press on the receiver.
    void sendTouchRelease(QWidget *reference, QMouseEvent *event);
    void sendPenStyle(int argb, int width);
    void sendPaintPress(QWidget *reference, QMouseEvent *event);
    // At most one every 16 ms (process-wide, apart from touch moves).
    void sendPaintMove(QWidget *reference, QMouseEvent *event);
    void sendPaintRelease(QWidget *reference, QMouseEvent *event);
    void sendDrawMode(bool on);
    void sendStartDeDerivo();
    void sendStopDeDerivo();

    // Messages queued and not yet written.
    int pendingMessages();
    // Messages dropped because too many were waiting.
    int droppedMessages();

    // A mouse position in `reference` in the receiver's picture space.
    static QPoint pictureSpace(const QWidget *reference, const QPointF &position);
    // The millisecond clock of the move limit (tests); null: the system's.
    static void setClock(std::function<quint32()> clock);

public slots:
    void clearDraw();

protected:
    void run() override;

private:
    // Touches and strokes: each kind has its presses, moves and releases.
    enum MoveKind { TouchMove, PaintMove };
    // What a message is to a full queue: a move may be dropped alone; a
    // press, its release and a stroke's pen style only together, while the
    // press has not gone out; the rest never.
    enum class Role { Kept, Move, Press, Release, PenStyle };
    struct Queued {
        QByteArray bytes;
        Role role;
        // The press and release it belongs to; 0: none.
        quint64 pair;
    };

    static bool moveAllowed(MoveKind kind);
    void enqueue(const QByteArray &message, Role role = Role::Kept, MoveKind kind = TouchMove);
    void dropOneLocked();
    // Drops what is queued of a pair whose press has not gone out, and
    // what comes of it later.
    void withdrawLocked(quint64 pair);
    // No longer keeps track of a pair.
    void forgetLocked(quint64 pair);
    // Until no earlier channel to this address is still stopping.
    void waitForEarlierStops();
    // The earlier channels to this address that were asked to stop and
    // have not closed yet; under the registry's mutex.
    int earlierStoppingLocked();
    bool connectSocket(QTcpSocket &socket);
    void writeQueue(QTcpSocket &socket);
    void enqueueTouch(const char *action, QWidget *reference, QMouseEvent *event);
    void enqueuePaint(char action, QWidget *reference, QMouseEvent *event);

    const QString m_address;
    const int m_connectTimeoutMs;
    QMutex m_mutex;
    std::deque<Queued> m_queue;
    bool m_accepting = true;
    int m_dropped = 0;
    // Pairs: the presses of each kind whose release has not come yet (the
    // latest last), the pair a pen style opened for the stroke to come,
    // and the open pairs that were withdrawn, whose moves and release are
    // dropped as they come.
    quint64 m_lastPair = 0;
    std::vector<quint64> m_open[2];
    quint64 m_styledPair = 0;
    std::vector<quint64> m_withdrawn;
    // Set when run() has closed its connection (or made none); guarded by
    // the registry's mutex.
    bool m_closed = false;
};
