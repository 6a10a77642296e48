#include "preview/pointercontrl.h"

pointercontrl::pointercontrl(const QString &ip, QObject *parent) : QThread(parent), m_ip(ip)
{
    start();
}

std::unique_ptr<IRemoteInput> pointercontrl::create(const QString &ip)
{
    return std::make_unique<pointercontrl>(ip);
}

pointercontrl::~pointercontrl()
{
    quit();
    wait();
}

void pointercontrl::setDesktopMouse(desktop_mouse *mouse)
{
    QMutexLocker lock(&m_mutex);
    m_mouse = mouse;
}

desktop_mouse *pointercontrl::desktopMouse()
{
    QMutexLocker lock(&m_mutex);
    return m_mouse;
}

void pointercontrl::setPaused(bool paused)
{
    m_paused = paused;
}

void pointercontrl::run()
{
    exec();
}
