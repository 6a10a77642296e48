#pragma once

#include <QString>

// A receiver and a share that the command line or a second instance asked
// for, carried out once the window is up and once that receiver is connected.
struct LaunchArgs {
    enum Mode { None = 0, ShareScreen = 1, DeDerivo = 2, ShareExtendScreen = 3 };

    bool ipGiven = false;      // an argument named an IPv4 address
    bool fromShortcut = false; // "shortcut" was given: started from a desktop shortcut
    int mode = None;
    QString ip;                // the IPv4 address an argument named
    QString pin;               // after "pin:"; never logged

    void clear() { *this = LaunchArgs(); }

    // Takes one argument; the first rule that matches applies, and a later
    // argument overwrites what an earlier one set:
    //   - an IPv4 address, the whole argument or after "host=": ipGiven,
    //     and ip = that address ("host=10.0.0.5" connects to 10.0.0.5).
    //     An address inside other text is no address: "192.168.1.256" or
    //     "x10.0.0.1y" connect nowhere, as the window's address box would
    //     not connect to them either;
    //   - "dederivo", "shareextendscreen", "sharescreen" in any letter case:
    //     the mode; "shortcut": fromShortcut;
    //   - "pin:" in any letter case: pin = the rest, letter case kept, when
    //     there is a rest;
    //   - anything else is ignored.
    // Returns whether the argument held an address.
    bool take(const QString &argument);

    // The address an argument names by the first rule above, or empty.
    static QString addressIn(const QString &argument);
};
