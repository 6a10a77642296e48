#include "tests/support/eventwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace testenv {

bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

void processEventsFor(int ms)
{
    processEventsUntil([] { return false; }, ms);
}

} // namespace testenv
