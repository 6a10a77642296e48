#include "engine/monitordriver.h"

// Placeholder until the virtual-monitor stand-in is built: no driver.

extern "C" {
int isMonitorDriverReady() { return 0; }
MonitorDevice *CreateMonitorDevice() { return nullptr; }
int PlugInMonitor(MonitorDevice *device) { return device ? 1 : 3; }
int PlugOutMonitor(MonitorDevice *device) { return device ? 1 : 3; }
int WaitforMonitorImage(MonitorDevice *device, MonitorImage *image) { return device && image ? 1 : 3; }
int CancelWaitMonitorImage(MonitorDevice *device) { return device ? 0 : 3; }
int DestroyMonitorDevice(MonitorDevice *device) { return device ? 0 : 3; }
}
