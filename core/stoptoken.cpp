/*
 * Turns each wait into a local event loop that a socket signal, a timer or request() can end. The
 * public waits first check the socket's state, since a signal that has already passed would not
 * come again, and then go through waitFor(). The mutex guards the pointer to the running loop,
 * which is how request() reaches it from another thread. The stop flag stays set until reset(), so
 * later waits do not block.
 */
#include "core/stoptoken.h"

#include <QAbstractSocket>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

void StopToken::request()
{
    QMutexLocker lock(&m_mutex);
    // Set under the mutex that waitFor() holds while it checks the flag and publishes its loop.
    // Either the waiter sees the flag, or this call sees the loop; no stop falls between.
    m_requested = true;
    // The loop lives on the waiting thread: it is told to quit through that
    // thread's event queue. It cannot go away meanwhile: the waiter takes
    // it out of m_loop under the mutex before it ends.
    if (m_loop)
        QMetaObject::invokeMethod(m_loop, "quit", Qt::QueuedConnection);
}

bool StopToken::sleep(int ms)
{
    // With no event to wait for, waitFor() returns false on timeout and stop alike, so the flag
    // alone decides the result.
    return !waitFor(nullptr, Event::None, ms) && !m_requested;
}

bool StopToken::waitForConnected(QAbstractSocket &socket, int ms)
{
    if (socket.state() == QAbstractSocket::ConnectedState)
        return true;
    if (socket.state() == QAbstractSocket::UnconnectedState)
        return false;
    if (waitFor(&socket, Event::Connected, ms))
        return true;
    // waitFor() also returns false when a stop arrives along with the connection. The state
    // decides here, so a socket that did connect is kept and reported as connected.
    if (socket.state() != QAbstractSocket::ConnectedState) {
        // Given up: no half-open attempt is left behind.
        socket.abort();
        return false;
    }
    return true;
}

bool StopToken::waitForReadyRead(QAbstractSocket &socket, int ms)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return false;
    return waitFor(&socket, Event::ReadyRead, ms);
}

bool StopToken::waitForBytesWritten(QAbstractSocket &socket, int ms)
{
    if (socket.state() != QAbstractSocket::ConnectedState || socket.bytesToWrite() == 0)
        return false;
    return waitFor(&socket, Event::BytesWritten, ms);
}

bool StopToken::waitUntilWritten(QAbstractSocket &socket, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (socket.bytesToWrite() > 0) {
        // One bytesWritten signal may cover only part of the data, so the limit is shared by all
        // rounds: of 1000 ms, a first round of 300 leaves 700 for the next.
        const qint64 left = ms - clock.elapsed();
        if (left <= 0 || !waitForBytesWritten(socket, int(left)))
            return socket.bytesToWrite() == 0;
    }
    return true;
}

bool StopToken::waitFor(QAbstractSocket *socket, Event event, int ms)
{
    QEventLoop loop;
    bool happened = false;
    const auto done = [&happened, &loop]() {
        happened = true;
        loop.quit();
    };
    const auto end = [&loop]() { loop.quit(); };
    if (socket) {
        switch (event) {
        case Event::Connected:
            QObject::connect(socket, &QAbstractSocket::connected, &loop, done);
            break;
        case Event::ReadyRead:
            QObject::connect(socket, &QIODevice::readyRead, &loop, done);
            break;
        case Event::BytesWritten:
            QObject::connect(socket, &QIODevice::bytesWritten, &loop, done);
            break;
        case Event::None:
            break;
        }
        QObject::connect(socket, &QAbstractSocket::errorOccurred, &loop, end);
        QObject::connect(socket, &QAbstractSocket::disconnected, &loop, end);
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, end);
    {
        QMutexLocker lock(&m_mutex);
        if (m_requested)
            return false;
        m_loop = &loop;
    }
    timer.start(qMax(0, ms));
    // A request made after m_loop was set but before this line is not lost: its quit is queued and
    // runs once the loop processes events.
    loop.exec();
    {
        QMutexLocker lock(&m_mutex);
        m_loop = nullptr;
    }
    return happened && !m_requested;
}
