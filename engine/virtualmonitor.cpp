#include "engine/virtualmonitor.h"

// Placeholder until the virtual-monitor stand-in is built: no monitor.

int createVirtualMonitor() { return -1; }
int destroyVirtualMonitor() { return 0; }
MonitorHandle virtualMonitorHandle() { return {}; }
int chooseMonitorResolution(int, int) { return 0; }
int SetMonitorResolution(int, int) { return -1; }
