#include "tests/support/eventwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testenv {

bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The answer is what done() said when the wait ended: asked once more, a
    // condition that held may no longer hold.
    for (;;) {
        if (done())
            return true;
        if (timer.elapsed() >= ms)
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
