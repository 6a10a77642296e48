#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Client of the virtual monitor of the extended screen: finds the monitor's
// device, plugs the monitor in and out and waits for its frames. Exported as
// plain C functions.
//
// On this system the "device" is a spare RandR output (a disconnected output
// of the dummy driver, or the VIRTUAL output of a real driver): plugging in
// switches it on right of the other monitors, so the desktop really extends
// onto it; a frame is what the X server shows there, taken when something in
// its area changed.

struct MonitorDevice;

namespace plat {
struct MonitorInfo;
struct OutputInfo;
class VirtualOutput;
} // namespace plat

// A frame of the virtual monitor: 32-bit pixels, rows pitch bytes apart.
struct MonitorImage {
    quint32 width;
    quint32 height;
    quint32 pitch;
    const uchar *pixels; // null when nothing is mapped
};

extern "C" {
// 1 when a device object could be created (and destroyed again), else 0.
int isMonitorDriverReady();
// A new handle, or null when there is no output to play the virtual monitor.
MonitorDevice *CreateMonitorDevice();
// 0 the monitor is on the desktop (within 2000 ms); 1 failure; 3 null handle.
int PlugInMonitor(MonitorDevice *device);
// 0 done; 1 refused; 3 null handle.
int PlugOutMonitor(MonitorDevice *device);
// Blocks until the monitor has a new picture. 0 a frame is described; 1
// error; 2 no image, or the monitor is not on the desktop (at once, without
// waiting); 3 null handle or output; 4 the wait was cancelled.
int WaitforMonitorImage(MonitorDevice *device, MonitorImage *image);
// Ends a wait that is pending on another thread (it returns 4); a wait that
// starts later is not affected. 0; 3 null handle.
int CancelWaitMonitorImage(MonitorDevice *device);
// Ends a pending wait, waits until the waiting thread has left, and frees
// the object. 0; 3 null handle.
int DestroyMonitorDevice(MonitorDevice *device);
}

// The pitch of a frame's rows: the one reported, or when none (0) the width
// rounded up to a multiple of 16, times 4.
quint32 monitorImagePitch(quint32 width, quint32 reportedPitch);

// For an owner that gives the device up while another thread may still
// hold it: ends the pending wait, and every later wait returns 4 at once.
void retireMonitorDevice(MonitorDevice *device);

// The output behind a handle (null for a null handle).
plat::VirtualOutput *virtualOutputOf(MonitorDevice *device);

// The output to play the virtual monitor: the configured one when it exists;
// otherwise the monitor that already is the virtual one
// (isVirtualMonitorName), else the first output that is off, is not the
// primary and is named like a spare output. Empty when there is none.
QString chooseVirtualOutput(const QList<plat::OutputInfo> &outputs, const QList<plat::MonitorInfo> &monitors,
                            const QString &configured);
