#pragma once

#include "engine/monitordriver.h"

#include <QSize>

#include <memory>

// The process-wide virtual monitor of the extended screen. The handle is
// shared: a grabber that still holds it keeps the device alive after
// destroyVirtualMonitor() has released the process's reference, so a grabber
// destroyed after the monitor never touches freed memory.
using MonitorHandle = std::shared_ptr<MonitorDevice>;

// Creates the monitor's device and plugs the monitor in. 0 when the monitor
// was created and plugged in, -1 otherwise (no handle then).
int createVirtualMonitor();
// Ends a pending frame wait and releases the process's reference to the
// monitor; a grabber that still holds the handle gets no further frames.
// The monitor stays on the desktop: it is plugged out when the program
// exits. Returns 0.
int destroyVirtualMonitor();
// The current process-wide handle, or null.
MonitorHandle virtualMonitorHandle();
// Picks and sets the virtual monitor's mode for a receiver of this size. Returns 0.
int chooseMonitorResolution(int receiverWidth, int receiverHeight);
// 0, or -1 when the virtual monitor is not on the desktop.
int SetMonitorResolution(int width, int height);

// The mode for a receiver of this size: 1080 x 1920 for a portrait one,
// otherwise the largest of the monitor modes that is neither wider nor
// higher; an empty size when none fits (a receiver below 1024 x 768).
QSize monitorModeForReceiver(int receiverWidth, int receiverHeight);
