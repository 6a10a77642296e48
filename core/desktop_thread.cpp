#include "core/desktop_thread.h"

#include "core/logger.h"

#include <QElapsedTimer>

desktop_thread::desktop_thread() : QThread(nullptr) {}

desktop_thread::~desktop_thread()
{
    if (!m_thread)
        return;
    if (QThread::currentThread() == m_thread) {
        // Destroyed from its own work: the thread cannot wait for itself, so
        // it frees itself once its event loop has ended.
        m_stop = 1;
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread->quit();
        return;
    }
    if (m_running)
        stop();
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

void desktop_thread::start()
{
    QMutexLocker lock(&m_mutex);
    if (m_thread) {
        LOG_WARN() << "desktop_thread::start" << "already started";
        return;
    }
    m_thread = new QThread();
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &desktop_thread::doWork);
    m_thread->start(QThread::InheritPriority);
    while (!m_begun)
        QThread::msleep(20);
}

void desktop_thread::doWork()
{
    LOG_DEBUG() << QThread::currentThread();
    // The stop flag is cleared before the running flag goes up: stop() only
    // raises it while the work runs, so a stop that comes right after start()
    // returned is never wiped out here.
    m_stop = 0;
    m_running = 1;
    m_begun = true;
    QElapsedTimer timer;
    timer.start();
    run();
    // The running flag stays up at least 100 ms, however short the work.
    if (timer.elapsed() < 100)
        QThread::msleep(100);
    // The running flag goes down first: a stop() that saw the work running a
    // moment ago waits for this flag, not for a stop flag it may raise after
    // the work has ended.
    m_running = 0;
    m_stop = 0;
    LOG_DEBUG() << int(m_running);
    // The work is over: let the private thread end instead of idling until
    // the process exits. The destructor joins and frees it.
    QThread::currentThread()->quit();
}

bool desktop_thread::isWorking() const
{
    return m_running && !m_stop;
}

void desktop_thread::stop()
{
    LOG_DEBUG() << "desktop_thread stop begin\n";
    {
        QMutexLocker lock(&m_mutex);
        if (m_running) {
            m_stop = 1;
            // doWork() acknowledges by clearing the running flag on its way
            // out (the stop flag follows).
            while (m_running)
                QThread::msleep(20);
        }
    }
    LOG_DEBUG() << "desktop_thread stop over\n";
}
