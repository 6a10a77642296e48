/*
 * Grabs the primary screen at a steady rate on a worker thread and hands the newest picture to a
 * caller. doWork fills m_back and frame swaps it with m_front, both under m_frameMutex;
 * m_startMutex keeps starting and stopping apart.
 */
#include "engine/desktop_grab.h"

#include "engine/debugprint.h"
#include "engine/windowgrab.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/window.h"

#include <QThread>

#include <cstring>

// A rate of at least 1 keeps the division in doWork from dividing by zero.
desktop_grab::desktop_grab(int frameRate) : m_frameRate(qMax(1, frameRate))
{
    const QRect primary = plat::primaryRect();
    m_width = qMax(0, primary.width());
    m_height = qMax(0, primary.height());
    m_front.assign(size_t(m_width) * size_t(m_height) * 4, 0);
    m_back.assign(m_front.size(), 0);
}

desktop_grab::~desktop_grab()
{
    if (m_running)
        stopGrab();
    m_thread.join();
}

void desktop_grab::startGrab()
{
    QMutexLocker lock(&m_startMutex);
    if (m_thread.exists())
        return;
    m_stop = 0;
    m_thread.start(this, &desktop_grab::doWork, m_started);
}

void desktop_grab::stopGrab()
{
    QMutexLocker lock(&m_startMutex);
    if (!m_running)
        return;
    stopLoopAndWait(m_stop, m_running);
}

// Null when nothing new came since the last call. A returned pointer is good until the next call
// that returns a frame, which gives that buffer to the worker.
uchar *desktop_grab::frame()
{
    QMutexLocker lock(&m_frameMutex);
    if (!m_newFrame)
        return nullptr;
    // The buffers trade places: the worker grabs into the one the caller
    // is done with, and the newest frame is handed out without a copy.
    m_front.swap(m_back);
    m_newFrame = false;
    return m_front.data();
}

// Counts grabbed frames, including those overwritten before frame fetched them.
int desktop_grab::frameCount()
{
    QMutexLocker lock(&m_frameMutex);
    return m_frameCount;
}

void desktop_grab::doWork()
{
    m_running = 1;
    m_started = true;
    debugPrint("desktop_grab::doWork start\n");
    const int interval = 1000 / m_frameRate;
    WindowGrabberRecord *grabber = createWindowGrabber(plat::desktopWindow());
    quint32 passStart = 0;
    bool first = true;
    while (m_running && !m_stop && grabber) {
        // Unsigned subtraction survives the counter's wrap: from 4294967290 to 4 is 10 ms.
        const quint32 elapsed = first ? 0 : plat::tickCountMs() - passStart;
        first = false;
        // At 25 frames the interval is 40 ms: after 25 ms it sleeps 15, after 32 it goes on at
        // once.
        if (qint64(elapsed) + 10 < interval)
            QThread::msleep(ulong(interval - int(elapsed)));
        passStart = plat::tickCountMs();
        grabber->drawCursor = m_drawCursor;
        const uchar *pixels = grabWindow(grabber);
        if (!pixels)
            continue;
        // Locked only after the grab, so frame waits for a copy at most.
        QMutexLocker lock(&m_frameMutex);
        ++m_frameCount;
        // The grabber has the primary screen's size at most; never copy more
        // than the buffers hold.
        std::memcpy(m_back.data(), pixels, qMin(grabber->pixels.size(), m_back.size()));
        m_newFrame = true;
    }
    releaseWindowGrabber(grabber);
    debugPrint("desktop_grab::doWork end\n");
    m_running = 0;
    m_stop = 0;
}
