#pragma once

#include <QString>

// A receiver and a share that the command line or a second instance asked
// for, carried out once the window is up and once that receiver is connected.
struct LaunchArgs {
    enum Mode { None = 0, ShareScreen = 1, DeDerivo = 2, ShareExtendScreen = 3 };

    bool ipGiven = false;      // an argument held an IPv4 address
    bool fromShortcut = false; // "shortcut" was given: started from a desktop shortcut
    int mode = None;
    QString ip;                // the whole argument that held the address
    QString pin;               // after "pin:"; never logged

    void clear() { *this = LaunchArgs(); }
};
