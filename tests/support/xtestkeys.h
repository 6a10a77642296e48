#pragma once

// Key presses through XTest on a connection of the test's own, as another
// program (or a person at the keyboard) would make them. Include it after
// the Qt headers: Xlib defines names (None, Status) that Qt uses.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace testenv {

// Presses the keys in order and releases them in reverse: one combination.
inline void pressKeys(Display *dpy, const std::vector<KeySym> &keys)
{
    for (KeySym k : keys)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, k), True, CurrentTime);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
        XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, *it), False, CurrentTime);
    XSync(dpy, False);
}

// Whether the server has Num Lock on.
inline bool numLockOn(Display *dpy)
{
    XkbStateRec state{};
    XkbGetState(dpy, XkbUseCoreKbd, &state);
    return state.locked_mods & Mod2Mask;
}

} // namespace testenv
