#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>

// The private thread that a worker object moves itself onto to run its loop,
// once in the object's life. The owner ends the loop first; join() (also on
// destruction) then ends the thread's event loop and waits for it.
class OwnThread {
public:
    // The polling step of the start and stop handshakes. A worker acts on a
    // stop within a few milliseconds (its waits end at once), so the
    // handshake looks often rather than adding a long step to every stop.
    static constexpr unsigned long kPollMs = 2;

    OwnThread() = default;
    ~OwnThread() { join(); }
    OwnThread(const OwnThread &) = delete;
    OwnThread &operator=(const OwnThread &) = delete;

    // Whether the thread was made: a worker runs once, so a second start is refused.
    bool exists() const { return m_thread != nullptr; }

    // Moves worker onto a new thread and starts it; the thread calls work
    // as soon as it runs.
    template <class Worker>
    void launch(Worker *worker, void (Worker::*work)(), QThread::Priority priority = QThread::InheritPriority)
    {
        m_thread = std::make_unique<QThread>();
        // Named after the worker's class, so profilers and /proc tell the threads apart.
        m_thread->setObjectName(QString::fromLatin1(worker->metaObject()->className()));
        worker->moveToThread(m_thread.get());
        QObject::connect(m_thread.get(), &QThread::started, worker, work);
        m_thread->start(priority);
    }

    // launch(), then waits (polling every 2 ms) until work has set started.
    template <class Worker>
    void start(Worker *worker, void (Worker::*work)(), const std::atomic<bool> &started)
    {
        launch(worker, work);
        while (!started)
            QThread::msleep(kPollMs);
    }

    void join()
    {
        if (!m_thread)
            return;
        m_thread->quit();
        m_thread->wait();
    }

private:
    std::unique_ptr<QThread> m_thread;
};

// Asks a worker loop to end by raising stop, and waits (polling every 2 ms)
// until the loop clears it on its way out.
inline void stopLoopAndWait(std::atomic<int> &stop)
{
    stop = 1;
    while (stop)
        QThread::msleep(OwnThread::kPollMs);
}

// The same for a loop that clears running and then stop when it ends: the
// wait also ends when running is clear, so a loop that ended just after the
// caller saw it running (and so never sees this stop) cannot keep the caller
// waiting for ever.
inline void stopLoopAndWait(std::atomic<int> &stop, const std::atomic<int> &running)
{
    stop = 1;
    while (stop && running)
        QThread::msleep(OwnThread::kPollMs);
}
