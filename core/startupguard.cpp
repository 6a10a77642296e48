/*
 * Takes a lock file in the constructor, trying every 10 ms, and holds it until release() or
 * destruction. If the file cannot be opened or five seconds pass, start-up continues without the
 * lock.
 */
#include "core/startupguard.h"

#include <QDeadlineTimer>
#include <QThread>

StartupGuard::StartupGuard()
{
    if (!m_lock.open(plat::instancePath(QStringLiteral("startup.lock"))))
        return;
    const QDeadlineTimer deadline(5000);
    while (!m_lock.tryLock()) {
        if (deadline.hasExpired()) {
            qWarning("StartupGuard: another start holds the start-up lock; going on without it");
            m_lock.close();
            return;
        }
        QThread::msleep(10);
    }
}

StartupGuard::~StartupGuard()
{
    release();
}

void StartupGuard::release()
{
    m_lock.close();
}
