#include "engine/monitordriver.h"

#include "engine/castingsettings.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "platform/screencapture.h"
#include "platform/virtualmonitor.h"
#include "platform/wakeup.h"

#include <QMutex>
#include <QThread>

#include <cstdlib>
#include <memory>

namespace {

// The mode a monitor gets when plugged in; the mirroring loop sets the
// receiver's mode before it captures.
const QSize PlugInMode(1920, 1080);
// How long plugging in waits for the monitor to show up on the desktop, and
// how often it looks.
constexpr quint32 PlugInTimeoutMs = 2000;
constexpr unsigned long PlugInPollMs = 50;
// A waiting thread looks at the monitor this often even when nothing changes.
constexpr int WaitSliceMs = 1000;

} // namespace

struct MonitorDevice {
    std::unique_ptr<plat::VirtualOutput> output;

    // The frame side; held by the one thread that waits.
    QMutex waitLock;
    std::unique_ptr<plat::ScreenGrabber> frames; // the monitor's pixels, "mapped"
    QRect framesArea;
    bool unseenPicture = false; // freshly mapped: the next wait hands the picture out at once
    MonitorImage current{0, 0, 0, nullptr};

    // Cancellation: a cancel counts, and wakes the thread that waits.
    plat::Wakeup wakeup;
    QMutex cancelLock;
    quint64 cancels = 0;
    int waiters = 0;
    bool retired = false;
};

namespace {

// The outputs this process plugged in, switched off again when it exits so
// the user is not left with a screen area nobody sees.
struct PluggedOutput {
    QString display;
    QString output;
    bool operator==(const PluggedOutput &o) const { return display == o.display && output == o.output; }
};
QMutex g_pluggedLock;
QList<PluggedOutput> g_plugged;
bool g_exitHandlerSet = false;

void plugOutAtExit()
{
    QList<PluggedOutput> list;
    {
        QMutexLocker lock(&g_pluggedLock);
        list.swap(g_plugged);
    }
    for (const PluggedOutput &p : list) {
        plat::VirtualOutput output(p.output, p.display);
        if (output.isOpen())
            output.switchOff();
    }
}

void rememberPlugged(const PluggedOutput &p)
{
    QMutexLocker lock(&g_pluggedLock);
    if (!g_plugged.contains(p))
        g_plugged.append(p);
    if (!g_exitHandlerSet) {
        g_exitHandlerSet = true;
        std::atexit(plugOutAtExit);
    }
}

void forgetPlugged(const PluggedOutput &p)
{
    QMutexLocker lock(&g_pluggedLock);
    g_plugged.removeAll(p);
}

bool isCancelled(MonitorDevice *device, quint64 cancelsAtStart)
{
    QMutexLocker lock(&device->cancelLock);
    // Taken in any case: a wake meant for an earlier wait must not spin this one.
    device->wakeup.take();
    return device->retired || device->cancels != cancelsAtStart;
}

// Starts over with the monitor at this rectangle: the previous picture is
// gone, the next wait hands out the new one at once.
void mapFrames(MonitorDevice *device, const QRect &area)
{
    device->current = MonitorImage{0, 0, 0, nullptr};
    device->frames.reset();
    device->framesArea = QRect();
    auto frames = std::make_unique<plat::ScreenGrabber>(area, true);
    if (!frames->isConnected())
        return;
    device->frames = std::move(frames);
    device->framesArea = area;
    device->unseenPicture = true;
}

enum WaitResult { Frame = 0, Failed = 1, NoMonitor = 2, Cancelled = 4 };

WaitResult waitForFrame(MonitorDevice *device, const QRect &knownArea, quint64 cancelsAtStart)
{
    if (!knownArea.isEmpty() && (!device->frames || device->framesArea != knownArea))
        mapFrames(device, knownArea);
    if (!device->frames)
        return Failed;
    if (!device->unseenPicture) {
        for (;;) {
            const bool changed = device->frames->waitForChange(WaitSliceMs, &device->wakeup);
            if (isCancelled(device, cancelsAtStart))
                return Cancelled;
            if (device->frames->screenChanged()) {
                // The desktop was rearranged: where is the monitor now?
                QRect area;
                const plat::VirtualOutput::State state = device->output->state(&area);
                if (state == plat::VirtualOutput::Off) {
                    device->current = MonitorImage{0, 0, 0, nullptr};
                    device->frames.reset();
                    device->framesArea = QRect();
                    return NoMonitor;
                }
                if (state == plat::VirtualOutput::QueryFailed)
                    return Failed;
                mapFrames(device, area);
                if (!device->frames)
                    return Failed;
                break;
            }
            if (changed)
                break;
        }
    }
    device->unseenPicture = false;
    if (!device->frames->grab())
        return Failed;
    const QRect area = device->frames->area();
    device->current.width = quint32(area.width());
    device->current.height = quint32(area.height());
    device->current.pitch = monitorImagePitch(device->current.width, quint32(device->frames->byteCount() / area.height()));
    device->current.pixels = device->frames->data();
    return Frame;
}

} // namespace

quint32 monitorImagePitch(quint32 width, quint32 reportedPitch)
{
    return reportedPitch != 0 ? reportedPitch : ((width + 15) & ~15U) * 4;
}

QString chooseVirtualOutput(const QList<plat::OutputInfo> &outputs, const QList<plat::MonitorInfo> &monitors,
                            const QString &configured)
{
    auto exists = [&outputs](const QString &name) {
        for (const plat::OutputInfo &o : outputs)
            if (o.name == name)
                return true;
        return false;
    };
    if (!configured.isEmpty())
        return exists(configured) ? configured : QString();
    // The monitor the rest of the program already takes for the virtual one
    // (the last that matches, as getVirtualMonitorGeometry finds it).
    for (int i = monitors.size() - 1; i >= 0; --i)
        if (isVirtualMonitorName(monitors.at(i), configured) && exists(monitors.at(i).name))
            return monitors.at(i).name;
    for (const plat::OutputInfo &o : outputs) {
        if (o.active || o.primary)
            continue;
        plat::MonitorInfo asMonitor;
        asMonitor.name = o.name;
        if (isVirtualMonitorName(asMonitor, configured))
            return o.name;
    }
    return QString();
}

void retireMonitorDevice(MonitorDevice *device)
{
    if (!device)
        return;
    QMutexLocker lock(&device->cancelLock);
    device->retired = true;
    ++device->cancels;
    device->wakeup.wake();
}

plat::VirtualOutput *virtualOutputOf(MonitorDevice *device)
{
    return device ? device->output.get() : nullptr;
}

extern "C" {

int isMonitorDriverReady()
{
    MonitorDevice *device = CreateMonitorDevice();
    if (!device)
        return 0;
    DestroyMonitorDevice(device);
    return 1;
}

MonitorDevice *CreateMonitorDevice()
{
    const QString name = chooseVirtualOutput(plat::outputs(), plat::monitors(), virtualMonitorName());
    if (name.isEmpty())
        return nullptr;
    auto device = std::make_unique<MonitorDevice>();
    device->output = std::make_unique<plat::VirtualOutput>(name);
    if (!device->output->isOpen() || !device->wakeup.isValid())
        return nullptr;
    return device.release();
}

int PlugInMonitor(MonitorDevice *device)
{
    if (!device)
        return 3;
    if (device->output->switchOn(PlugInMode) == plat::VirtualOutput::Failed)
        return 1;
    rememberPlugged({device->output->displayName(), device->output->outputName()});
    const quint32 start = plat::tickCountMs();
    do {
        QThread::msleep(PlugInPollMs);
        const plat::VirtualOutput::State state = device->output->state();
        if (state == plat::VirtualOutput::QueryFailed)
            return 1;
        if (state == plat::VirtualOutput::On)
            return 0;
    } while (plat::tickCountMs() - start < PlugInTimeoutMs);
    return 1;
}

int PlugOutMonitor(MonitorDevice *device)
{
    if (!device)
        return 3;
    if (device->output->switchOff() == plat::VirtualOutput::Failed)
        return 1;
    forgetPlugged({device->output->displayName(), device->output->outputName()});
    return 0;
}

int WaitforMonitorImage(MonitorDevice *device, MonitorImage *image)
{
    if (!device || !image)
        return 3;
    // Not on the desktop: no picture will come, so do not wait. A failed
    // query does not stop the wait; the mapped pixels may still serve.
    QRect area;
    const plat::VirtualOutput::State state = device->output->state(&area);
    if (state == plat::VirtualOutput::Off)
        return NoMonitor;

    QMutexLocker waitLock(&device->waitLock);
    quint64 cancelsAtStart = 0;
    {
        QMutexLocker lock(&device->cancelLock);
        if (device->retired)
            return Cancelled;
        ++device->waiters;
        cancelsAtStart = device->cancels;
    }
    const WaitResult result = waitForFrame(device, state == plat::VirtualOutput::On ? area : QRect(), cancelsAtStart);
    {
        QMutexLocker lock(&device->cancelLock);
        --device->waiters;
    }
    *image = device->current;
    if (result == Frame)
        return device->current.pixels ? 0 : 2;
    return result;
}

int CancelWaitMonitorImage(MonitorDevice *device)
{
    if (!device)
        return 3;
    QMutexLocker lock(&device->cancelLock);
    ++device->cancels;
    if (device->waiters > 0)
        device->wakeup.wake();
    return 0;
}

int DestroyMonitorDevice(MonitorDevice *device)
{
    if (!device)
        return 3;
    retireMonitorDevice(device);
    {
        // The waiting thread (if any) has left once this lock is ours.
        QMutexLocker waitLock(&device->waitLock);
    }
    delete device;
    return 0;
}

} // extern "C"
