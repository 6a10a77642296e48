#pragma once

#include <QtGlobal>

// Client of the virtual-monitor driver: finds the device, plugs the virtual
// monitor in and out and waits for its frames. Exported as plain C functions.

struct MonitorDevice;

// A frame of the virtual monitor: 32-bit pixels, rows pitch bytes apart.
struct MonitorImage {
    quint32 width;
    quint32 height;
    quint32 pitch;
    const uchar *pixels; // null when nothing is mapped
};

extern "C" {
int isMonitorDriverReady();
MonitorDevice *CreateMonitorDevice();
int PlugInMonitor(MonitorDevice *device);
int PlugOutMonitor(MonitorDevice *device);
int WaitforMonitorImage(MonitorDevice *device, MonitorImage *image);
int CancelWaitMonitorImage(MonitorDevice *device);
int DestroyMonitorDevice(MonitorDevice *device);
}
