/*
 * Runs an action inside the application's event loop, under a time limit.
 */
#include "tests/support/exitcode.h"

#include <QCoreApplication>
#include <QTimer>

namespace testenv {

int exitCodeAfter(std::function<void()> action, int timeoutMs)
{
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(timeoutMs);
    // Queued, not called directly: an exit() before exec() has started would have no effect.
    QTimer::singleShot(0, &guard, std::move(action));
    return QCoreApplication::exec();
}

} // namespace testenv
