#include "tests/support/eventwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testenv {

bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        // The answer is the reading that ended the wait: a condition that
        // held once may not hold at a second look, and the caller judges
        // what the wait saw (done() may keep what it read).
        const bool late = timer.elapsed() >= ms;
        if (done())
            return true;
        if (late)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

int waitUntilQuiet(const std::function<int()> &count, int quietMs, int timeoutMs)
{
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int last = count();
    while (total.elapsed() < timeoutMs) {
        processEventsFor(20);
        const int now = count();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() >= quietMs) {
            return last;
        }
    }
    return -1;
}

void processEventsFor(int ms)
{
    processEventsUntil([] { return false; }, ms);
}

} // namespace testenv
