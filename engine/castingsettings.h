#pragma once

// The settings the casting engine reads during a cast, and the display
// helpers that find the extended screen's virtual monitor. A change takes
// effect at the next call: the readers keep a file's values only while the
// file is unchanged (same inode, size and times), and the display helpers
// ask the X server afresh. Safe on any thread.

#include "platform/screen.h"
#include "platform/window.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// "<data folder>/Vexora.ini"
QString readClientName();   // "client_name", empty by default
int readAspectRatio();      // "AspectRatio", 0
int readSoundEnable();      // "sound_enable", 1

// "<data folder>/settings.ini"
int readExtendScreenEnable(); // "extend_screen_enable", 0
int readVirtualAudioEnable(); // "virtual_audio_enable", 1
int readVolume();             // "/other/volume", 100

// Writers of the settings above that the window and the local control API
// change; the next read (and the next cast) sees the new value.
void saveClientName(const QString &name);   // "client_name" of Vexora.ini
void saveExtendScreenEnable(int enable);
void saveVirtualAudioEnable(int enable);
void saveVolume(int volume);

// The name of the RandR output (or monitor) that plays the virtual monitor:
// the environment variable TAVELO_VIRTUAL_OUTPUT, else the setting
// "virtual_output" of "<data folder>/settings.ini", else empty (then
// isVirtualMonitorName() recognises it by name).
QString virtualMonitorName();

// True when a monitor is the virtual one: named exactly as configured, or,
// with nothing configured, a monitor other than the primary whose name
// starts with "VIRTUAL" (a real driver's spare output) or "DUMMY" (the dummy
// driver).
bool isVirtualMonitorName(const plat::MonitorInfo &monitor, const QString &configured);

// The geometry of the last virtual monitor in the list, relative to the
// primary's top-left; false (and geom untouched) when there is none.
bool findVirtualMonitor(const QList<plat::MonitorInfo> &monitors, const QString &configured, QRect *geom);

// The virtual monitor's current mode and position. The outputs keep the
// values the caller set when there is no such monitor.
void getVirtualMonitorGeometry(int &width, int &height, int &x, int &y);

// True when the desktop is not extended onto the virtual monitor: there is
// none (width or height 0 or less), or it sits at the primary's top-left.
bool isExtendScreenInactive();

// The size to capture for a window: the virtual monitor's size when the
// extended screen is enabled and there is more than one monitor, else the
// size of the window's rectangle.
int captureWidth(plat::WindowHandle window);
int captureHeight(plat::WindowHandle window);
// Both at once, with one read of the setting and one query of the display.
QSize captureSize(plat::WindowHandle window);
