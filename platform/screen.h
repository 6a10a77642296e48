#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace plat {

// One monitor of the desktop (a RandR 1.5 monitor: usually one output, its
// name the output's name, e.g. "DUMMY1", "HDMI-1").
struct MonitorInfo {
    QString name;
    QRect geom; // relative to the primary monitor's top-left corner
    bool primary = false;
};

// The active monitors, the primary one first, the others in the server's
// order; so index 1 is "the screen after the primary". When no monitor is
// marked primary the server's first one counts as primary. Without RandR 1.5
// the whole X screen is one monitor. Empty when no X server can be reached.
QList<MonitorInfo> monitors();

// The primary monitor: (0, 0, width, height), or an empty rectangle without X.
QRect primaryRect();

// The number of monitors (0 without X).
int monitorCount();

// Closes the calling thread's connection used by the query functions of this
// layer (screen and window queries); the next query opens a new one. A test
// that stops an X server calls it first.
void closeThreadConnection();

} // namespace plat
