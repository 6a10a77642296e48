#pragma once

#include "engine/monitordriver.h"

#include <memory>

// The process-wide virtual monitor of the extended screen. The handle is
// shared: a grabber that still holds it keeps the device alive after
// destroyVirtualMonitor() has released the process's reference.
using MonitorHandle = std::shared_ptr<MonitorDevice>;

// 0 when the monitor was created and plugged in, -1 otherwise.
int createVirtualMonitor();
// Releases the process's reference to the monitor. Returns 0.
int destroyVirtualMonitor();
// The current process-wide handle, or null.
MonitorHandle virtualMonitorHandle();
// Picks and sets the virtual monitor's mode for a receiver of this size. Returns 0.
int chooseMonitorResolution(int receiverWidth, int receiverHeight);
// 0, or -1 when the virtual monitor's display is not found.
int SetMonitorResolution(int width, int height);
