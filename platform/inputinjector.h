#pragma once

#include <QPoint>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace plat::input {

enum class Button { Left, Middle, Right };

// Injects pointer and keyboard input into the desktop as if it came from
// the local devices. One thread only (the one that made it). Every call
// returns false when the input could not be injected (no X server, no XTest,
// a key the keyboard cannot produce). There is no touch: callers play the
// first contact as the left button.
class InputInjector {
public:
    virtual ~InputInjector() = default;

    // Whether injection works at all (an X server with the XTest extension).
    virtual bool isAvailable() const = 0;

    // Moves the pointer to a position of the desktop (any monitor), relative
    // to the primary monitor's top-left like every rectangle of this layer.
    virtual bool moveTo(const QPoint &pos) = 0;
    virtual bool button(Button button, bool down) = 0;
    // Turns the wheel by `delta` in steps of 120 per notch, positive away
    // from the user (up). Parts of a notch add up until a whole one is due;
    // a turn in the other direction drops what was left of the last one.
    virtual bool wheel(int delta) = 0;

    // A key by X keysym (e.g. 0xff0d Return, 0x61 'a'); only the key, no
    // Shift is added. A keysym the layout lacks goes onto a spare key for as
    // long as it is down.
    virtual bool keysym(quint32 keysym, bool down) = 0;
    // A key by its Windows scan code (set 1; the break bit 0x80 is ignored):
    // the X key code (scan & 0x7F) + 8 of the evdev keyboard.
    virtual bool scanCode(quint32 scan, bool down) = 0;
    // A key by its Windows virtual-key code, through keysymForVirtualKey().
    virtual bool virtualKey(int vk, bool down) = 0;
    // Types one character (press and release) whatever the layout holds, by
    // lending it a spare key code. Takes UTF-16 code units as well as code
    // points: a high surrogate waits for the low one that follows.
    virtual bool typeCharacter(char32_t character) = 0;

    // True when the keysym sits on the current layout only with Shift held
    // (e.g. 'A' or '!' on a US layout); false when it needs no Shift or is
    // not on the layout.
    virtual bool needsShift(quint32 keysym) const = 0;
};

// The XTest injector on its own connection to the named display (empty:
// DISPLAY). Never null; isAvailable() tells whether it can inject.
std::unique_ptr<InputInjector> createInputInjector(const QString &displayName = QString());

// The X keysym for a Windows virtual-key code on a US layout: letters (as
// lower case), digits, F1-F24, arrows, Home/End/Prior/Next, Insert/Delete,
// BackSpace, Tab, Return, Escape, space, the left and right Shift, Control,
// Alt and Windows keys, Caps Lock, Num Lock, Scroll Lock, Pause, Print, the
// numeric keypad and the OEM punctuation keys. 0 for any other code.
quint32 keysymForVirtualKey(int vk);

// The keysym of a Unicode character: Latin-1 characters keep their own
// value, others are 0x01000000 + the code point. 0 for control characters
// and surrogates.
quint32 keysymForCharacter(char32_t character);

} // namespace plat::input
