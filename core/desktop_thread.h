#pragma once

#include "core/stoptoken.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// Base of the long-running worker objects. The subclass puts its work loop in
// run(), which keeps going while isWorking() is true. start() runs the work on
// a private thread and returns once it has begun; stop() asks the loop to end
// and returns once doWork() has acknowledged. The object's own inherited
// thread is never started. An object is started once in its life.
//
// The subclass waits on its peers through stopToken(): a stop wakes such a
// wait at once, so stop() returns as soon as the loop has seen it, however
// long the wait would have lasted.
class desktop_thread : public QThread {
    Q_OBJECT
public:
    desktop_thread();
    // Stops the work if it still runs, then ends and frees the private thread.
    // By then the subclass part is already gone, so a subclass whose run()
    // uses its own members calls stop() in its own destructor.
    ~desktop_thread() override;

    void start();
    void stop();
    // Asks the work to end and returns at once.
    void requestStop();
    // Waits at most ms for the work to have ended; true when it has (or
    // never ran).
    bool waitStopped(int ms);
    bool isWorking() const;

    // Stops the worker and deletes it on a short-lived thread of its own,
    // for a caller that must not wait for the end of its work (a last
    // message to a slow peer). Takes ownership.
    static void finishInBackground(desktop_thread *worker);
    // Waits at most ms until every worker handed to finishInBackground is
    // gone; true when they are. The program calls it before it ends.
    static bool waitForBackgroundFinishes(int ms);

    virtual void run() override = 0;

public slots:
    void doWork();

protected:
    StopToken &stopToken() { return m_stopToken; }

private:
    QThread *m_thread = nullptr;
    QMutex m_mutex;
    std::atomic<int> m_running{0};
    std::atomic<int> m_stop{0};
    // Set by doWork() as the work begins and never cleared: what start()
    // waits for. The running flag may already be down again when a busy
    // machine lets start() look.
    std::atomic<bool> m_begun{false};
    StopToken m_stopToken;
    // doWork() tells start() that the work has begun and stop() that it
    // has ended.
    QMutex m_flagMutex;
    QWaitCondition m_flagChanged;
};
