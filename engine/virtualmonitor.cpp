#include "engine/virtualmonitor.h"

#include "core/logger.h"
#include "engine/castingsettings.h"
#include "platform/screen.h"
#include "platform/virtualmonitor.h"

#include <QElapsedTimer>
#include <QMutex>

#include <cstdlib>

namespace {

QMutex g_monitorLock;
MonitorHandle g_monitor;

// The modes offered for the virtual monitor, best first.
const QSize MonitorModes[] = {
    {3840, 2160}, {3840, 1080}, {2880, 1620}, {2560, 1600}, {2560, 1440}, {2400, 1350},
    {2048, 1536}, {1920, 1440}, {1920, 1200}, {1920, 1080}, {1680, 1050}, {1600, 1200},
    {1600, 1024}, {1600, 900},  {1440, 900},  {1366, 768},  {1360, 768},  {1280, 1024},
    {1280, 960},  {1280, 800},  {1280, 768},  {1280, 720},  {1152, 864},  {1024, 768},
};

MonitorHandle takeMonitor()
{
    QMutexLocker lock(&g_monitorLock);
    MonitorHandle handle;
    handle.swap(g_monitor);
    return handle;
}

// At exit the process's reference goes before the X layer's own statics are
// destroyed (a handler registered later runs earlier), and before the
// monitor is plugged out.
bool g_releaseAtExitSet = false;

void releaseAtExit()
{
    destroyVirtualMonitor();
}

// Gives the previous monitor up (if any) and keeps this one.
void keepMonitor(MonitorHandle handle)
{
    MonitorHandle previous;
    {
        QMutexLocker lock(&g_monitorLock);
        previous = g_monitor;
        g_monitor = std::move(handle);
        if (g_monitor && !g_releaseAtExitSet) {
            g_releaseAtExitSet = true;
            std::atexit(releaseAtExit);
        }
    }
    if (previous) {
        CancelWaitMonitorImage(previous.get());
        retireMonitorDevice(previous.get());
    }
}

} // namespace

int createVirtualMonitor()
{
    LOG_DEBUG() << "Create monitor  begin ";
    QElapsedTimer timer;
    timer.start();
    MonitorHandle handle;
    if (MonitorDevice *device = CreateMonitorDevice())
        handle = MonitorHandle(device, DestroyMonitorDevice);
    if (handle && PlugInMonitor(handle.get()) == 0) {
        keepMonitor(std::move(handle));
        LOG_DEBUG() << "Create monitor success waste time: " << timer.elapsed();
        return 0;
    }
    handle.reset();
    keepMonitor(nullptr);
    LOG_DEBUG() << "Create monitor failed waste time: " << timer.elapsed();
    return -1;
}

int destroyVirtualMonitor()
{
    // The device itself goes with the last holder: here, or with a grabber
    // that is still leaving its frame wait on the mirroring thread.
    const MonitorHandle handle = takeMonitor();
    if (handle) {
        CancelWaitMonitorImage(handle.get());
        retireMonitorDevice(handle.get());
    }
    return 0;
}

MonitorHandle virtualMonitorHandle()
{
    QMutexLocker lock(&g_monitorLock);
    return g_monitor;
}

QSize monitorModeForReceiver(int receiverWidth, int receiverHeight)
{
    if (receiverWidth < receiverHeight)
        return QSize(1080, 1920);
    for (const QSize &mode : MonitorModes)
        if (mode.width() <= receiverWidth && mode.height() <= receiverHeight)
            return mode;
    return QSize();
}

int chooseMonitorResolution(int receiverWidth, int receiverHeight)
{
    const QSize mode = monitorModeForReceiver(receiverWidth, receiverHeight);
    if (!mode.isEmpty())
        SetMonitorResolution(mode.width(), mode.height());
    return 0;
}

int SetMonitorResolution(int width, int height)
{
    LOG_DEBUG() << "SetMonitorResolution: " << width << " x " << height;
    // The process's monitor, or else whichever output plays the virtual
    // monitor on the desktop now.
    const MonitorHandle handle = virtualMonitorHandle();
    plat::VirtualOutput *output = virtualOutputOf(handle.get());
    std::unique_ptr<plat::VirtualOutput> found;
    if (!output || output->state() != plat::VirtualOutput::On) {
        output = nullptr;
        QString name = virtualMonitorName();
        if (name.isEmpty()) {
            const QList<plat::MonitorInfo> monitors = plat::monitors();
            for (int i = monitors.size() - 1; i >= 0 && name.isEmpty(); --i)
                if (isVirtualMonitorName(monitors.at(i), QString()))
                    name = monitors.at(i).name;
        }
        if (!name.isEmpty()) {
            found = std::make_unique<plat::VirtualOutput>(name);
            if (found->isOpen() && found->state() == plat::VirtualOutput::On)
                output = found.get();
        }
    }
    const QSize current = output ? output->currentMode() : QSize();
    if (current.isEmpty()) {
        LOG_DEBUG() << "SetMonitorResolution failed!";
        return -1;
    }
    LOG_DEBUG() << "cur resolution:   " << current.width() << " x " << current.height();
    if (current == QSize(width, height))
        return 0;
    const plat::VirtualOutput::SwitchResult result = output->setMode(QSize(width, height));
    if (result == plat::VirtualOutput::Failed)
        LOG_DEBUG() << "SetMonitorResolution failed!" << int(result);
    else
        LOG_DEBUG() << "SetMonitorResolution success ";
    return 0;
}
