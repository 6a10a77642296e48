#include "core/desktop_thread.h"

#include "core/logger.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

namespace {

// The threads on which workers finish in the background. Each is freed by
// the next finishInBackground after it has ended, or by
// waitForBackgroundFinishes.
QMutex g_finishersMutex;
QList<QThread *> g_finishers;

void freeEndedFinishers()
{
    QMutexLocker lock(&g_finishersMutex);
    for (auto it = g_finishers.begin(); it != g_finishers.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = g_finishers.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace

desktop_thread::desktop_thread() : QThread(nullptr) {}

desktop_thread::~desktop_thread()
{
    if (!m_thread)
        return;
    if (QThread::currentThread() == m_thread) {
        // Destroyed from its own work: the thread cannot wait for itself, so
        // it frees itself once its event loop has ended.
        m_stop = 1;
        m_stopToken.request();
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
    QMutexLocker flags(&m_flagMutex);
    while (!m_begun)
        m_flagChanged.wait(&m_flagMutex);
}

void desktop_thread::doWork()
{
    LOG_DEBUG() << QThread::currentThread();
    // The stop flag is cleared before the running flag goes up: stop() only
    // raises it while the work runs, so a stop that comes right after start()
    // returned is never wiped out here.
    m_stop = 0;
    m_stopToken.reset();
    {
        QMutexLocker flags(&m_flagMutex);
        m_running = 1;
        m_begun = true;
        m_flagChanged.wakeAll();
    }
    QElapsedTimer timer;
    timer.start();
    run();
    // The running flag stays up at least 100 ms, however short the work,
    // unless a stop comes meanwhile.
    if (timer.elapsed() < 100)
        m_stopToken.sleep(100);
    {
        // The running flag goes down first: a stop() that saw the work
        // running a moment ago waits for this flag, not for a stop flag it
        // may raise after the work has ended.
        QMutexLocker flags(&m_flagMutex);
        m_running = 0;
        m_stop = 0;
        m_flagChanged.wakeAll();
    }
    LOG_DEBUG() << int(m_running);
    // The work is over: let the private thread end instead of idling until
    // the process exits. The destructor joins and frees it.
    QThread::currentThread()->quit();
}

bool desktop_thread::isWorking() const
{
    return m_running && !m_stop;
}

void desktop_thread::requestStop()
{
    QMutexLocker flags(&m_flagMutex);
    if (!m_running)
        return;
    m_stop = 1;
    m_stopToken.request();
}

bool desktop_thread::waitStopped(int ms)
{
    const QDeadlineTimer deadline(ms);
    QMutexLocker flags(&m_flagMutex);
    while (m_running) {
        if (!m_flagChanged.wait(&m_flagMutex, deadline))
            return !m_running;
    }
    return true;
}

void desktop_thread::stop()
{
    LOG_DEBUG() << "desktop_thread stop begin\n";
    {
        QMutexLocker lock(&m_mutex);
        requestStop();
        // doWork() acknowledges by clearing the running flag on its way out
        // (the stop flag follows).
        waitStopped(-1);
    }
    LOG_DEBUG() << "desktop_thread stop over\n";
}

void desktop_thread::finishInBackground(desktop_thread *worker)
{
    freeEndedFinishers();
    if (!worker)
        return;
    worker->requestStop();
    QThread *finisher = QThread::create([worker]() {
        worker->stop();
        delete worker;
    });
    finisher->setObjectName(QStringLiteral("finishWorker"));
    {
        QMutexLocker lock(&g_finishersMutex);
        g_finishers.append(finisher);
    }
    finisher->start();
}

bool desktop_thread::waitForBackgroundFinishes(int ms)
{
    const QDeadlineTimer deadline(ms);
    QList<QThread *> finishers;
    {
        QMutexLocker lock(&g_finishersMutex);
        finishers.swap(g_finishers);
    }
    QList<QThread *> running;
    for (QThread *finisher : std::as_const(finishers)) {
        if (finisher->wait(deadline))
            delete finisher;
        else
            running.append(finisher);
    }
    QMutexLocker lock(&g_finishersMutex);
    g_finishers.append(running);
    return running.isEmpty();
}
