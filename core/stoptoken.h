#pragma once

#include <QMutex>

#include <atomic>

class QAbstractSocket;
class QEventLoop;

// A request to stop that reaches a worker inside its waits. The worker
// waits through the token (for a connection, a reply, bytes to leave, or
// just for time to pass); request() from any other thread ends the wait in
// progress at once, and every later wait returns at once, so a stop never
// has to sit out a peer that does not answer.
//
// The waits run a short event loop on the calling thread, which must be a
// QThread (or the main thread) that owns the socket. Each returns true when
// what it waited for happened, false on timeout, on a socket error or
// closed connection, and when a stop was requested.
class StopToken {
public:
    StopToken() = default;
    StopToken(const StopToken &) = delete;
    StopToken &operator=(const StopToken &) = delete;

    // Asks the work to end and wakes its wait; any thread.
    void request();
    bool isRequested() const { return m_requested; }
    // For a worker that runs again.
    void reset() { m_requested = false; }

    // Lets ms pass; false when a stop cut it short.
    bool sleep(int ms);
    // Like QAbstractSocket::waitForConnected: on timeout or stop the
    // attempt is abandoned (the socket is aborted), so the caller may retry.
    bool waitForConnected(QAbstractSocket &socket, int ms);
    // New bytes arrived.
    bool waitForReadyRead(QAbstractSocket &socket, int ms);
    // Some of the bytes waiting to be written have left.
    bool waitForBytesWritten(QAbstractSocket &socket, int ms);
    // Until everything written has left: false when bytes are still
    // waiting when the time is up or a stop came.
    bool waitUntilWritten(QAbstractSocket &socket, int ms);

private:
    enum class Event { None, Connected, ReadyRead, BytesWritten };
    // Runs an event loop until the event, an error, the end of the
    // connection, the time limit or a stop; true for the event.
    bool waitFor(QAbstractSocket *socket, Event event, int ms);

    QMutex m_mutex;          // guards m_loop
    QEventLoop *m_loop = nullptr; // the wait in progress
    std::atomic<bool> m_requested{false};
};
