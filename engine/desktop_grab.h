#pragma once

#include "engine/ownthread.h"

#include <QMutex>
#include <QObject>

#include <atomic>
#include <vector>

struct WindowGrabberRecord;

// A self-contained screen grab worker: on a private thread it grabs the
// desktop once per frame interval into a back buffer; frame() hands out the
// newest picture through a front buffer.
class desktop_grab : public QObject {
    Q_OBJECT
public:
    explicit desktop_grab(int frameRate);
    ~desktop_grab() override;

    void startGrab();
    void stopGrab();
    void setDrawCursor(bool draw) { m_drawCursor = draw; }

    // The newest frame (primary screen size, BGRA) when one arrived since
    // the last call, else null. The pointer stays valid until the next call.
    uchar *frame();
    int width() const { return m_width; }
    int height() const { return m_height; }
    int frameCount();

public slots:
    void doWork();

private:
    int m_frameRate;
    int m_width = 0;
    int m_height = 0;
    OwnThread m_thread;
    QMutex m_startMutex;
    QMutex m_frameMutex;
    std::vector<uchar> m_front;
    std::vector<uchar> m_back;
    bool m_newFrame = false;
    int m_frameCount = 0;
    std::atomic<int> m_running{0};
    std::atomic<bool> m_started{false};
    std::atomic<int> m_stop{0};
    std::atomic<bool> m_drawCursor{false};
};
