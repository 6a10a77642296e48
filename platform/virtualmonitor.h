#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

namespace plat {

// The timings of a display mode with reduced blanking (VESA CVT-RB): what a
// flat panel, or an output that drives no panel at all, accepts at any size.
struct ModeTimings {
    int width = 0;
    int height = 0;
    int clockKHz = 0; // a multiple of 250 kHz
    int hSyncStart = 0;
    int hSyncEnd = 0;
    int hTotal = 0;
    int vSyncStart = 0;
    int vSyncEnd = 0;
    int vTotal = 0;
};
ModeTimings reducedBlankingTimings(int width, int height, int refreshHz = 60);

// One RandR output of the screen.
struct OutputInfo {
    QString name;
    bool primary = false;   // the screen's primary output
    bool connected = false; // something is attached (a spare output is not)
    bool active = false;    // drives a CRTC with a mode
    QRect geom;             // when active: relative to the primary monitor's top-left
};

// The screen's outputs in the server's order, through the calling thread's
// connection; empty without an X server or RandR 1.2.
QList<OutputInfo> outputs();

// A spare RandR output switched on and off as the extended screen's virtual
// monitor: a disconnected output of the dummy driver, or the VIRTUAL output
// of a real driver. It owns its X connection; every method may be called
// from any thread (the calls are serialised inside).
//
// Modes this class makes are named "tavelo-<w>x<h>". It removes them again
// when the output leaves them, so switching on and off leaves nothing behind.
class VirtualOutput {
public:
    // Connects to the named display (empty: DISPLAY) and looks the output up.
    explicit VirtualOutput(const QString &outputName, const QString &displayName = QString());
    ~VirtualOutput();
    VirtualOutput(const VirtualOutput &) = delete;
    VirtualOutput &operator=(const VirtualOutput &) = delete;

    // Connected, RandR 1.2 or later, and the output exists.
    bool isOpen() const;
    QString outputName() const;
    // The display the connection went to, as Xlib names it (":1", ...).
    QString displayName() const;

    enum State { QueryFailed = -1, Off = 0, On = 1 };
    // Whether the output shows up as a monitor of the desktop; with On the
    // monitor's rectangle (relative to the primary's top-left) goes to geom.
    State state(QRect *geom = nullptr);

    enum SwitchResult { Failed = -1, Switched = 0, AlreadyThere = 1 };
    // Switches the output on with a mode of this size, right of the
    // monitors that are on, its top aligned with the primary's; the screen
    // grows to hold it. An output that is already on keeps its mode; it is
    // only moved (right of the others) when it overlaps another monitor,
    // since a mirrored monitor extends nothing.
    SwitchResult switchOn(const QSize &mode);
    // Switches the output off; the screen shrinks to the remaining monitors.
    SwitchResult switchOff();
    // Gives an output that is on a mode of this size in place; AlreadyThere
    // (and no request to the server) when it has that size already.
    SwitchResult setMode(const QSize &mode);
    // The size of the output's current mode; empty when it is off.
    QSize currentMode();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
