#pragma once

#include <QMutex>
#include <QThread>

#include <atomic>

// Base of the long-running worker objects. The subclass puts its work loop in
// run(), which keeps going while isWorking() is true. start() runs the work on
// a private thread and returns once it has begun; stop() asks the loop to end
// and returns once doWork() has acknowledged. The object's own inherited
// thread is never started. An object is started once in its life.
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
    bool isWorking() const;

    virtual void run() override = 0;

public slots:
    void doWork();

private:
    QThread *m_thread = nullptr;
    QMutex m_mutex;
    std::atomic<int> m_running{0};
    std::atomic<int> m_stop{0};
    // Set by doWork() as the work begins and never cleared: what start()
    // waits for. The running flag may already be down again when a busy
    // machine lets start() look.
    std::atomic<bool> m_begun{false};
};
