#include "platform/inputinjector.h"

#include "platform/x11/xconnection.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <QHash>

#include <algorithm>
#include <vector>

namespace plat::input {

namespace {

// The server's keyboard mapping as it is now. Read afresh for every key:
// other clients (and this one) change it, and this connection never reads
// the events that would keep Xlib's own copy current.
struct KeyMap {
    int minCode = 0;
    int maxCode = 0;
    int perCode = 0;
    std::vector<KeySym> syms;

    bool read(Display *dpy)
    {
        XDisplayKeycodes(dpy, &minCode, &maxCode);
        const int count = maxCode - minCode + 1;
        KeySym *all = XGetKeyboardMapping(dpy, KeyCode(minCode), count, &perCode);
        if (!all)
            return false;
        syms.assign(all, all + size_t(count) * size_t(perCode));
        XFree(all);
        return perCode > 0;
    }
    KeySym at(int code, int index) const { return syms[size_t(code - minCode) * size_t(perCode) + size_t(index)]; }
    bool isEmpty(int code) const
    {
        for (int i = 0; i < perCode; ++i) {
            if (at(code, i) != NoSymbol)
                return false;
        }
        return true;
    }
    // The key that gives ks with the fewest modifiers, and at which index of
    // its list; 0 when the layout has no key for it.
    int find(KeySym ks, int *index = nullptr) const
    {
        for (int i = 0; i < perCode; ++i) {
            for (int code = minCode; code <= maxCode; ++code) {
                if (at(code, i) == ks) {
                    if (index)
                        *index = i;
                    return code;
                }
            }
        }
        return 0;
    }
};

class XTestInjector final : public InputInjector {
public:
    explicit XTestInjector(const QString &displayName)
        : m_conn(displayName.isEmpty() ? nullptr : displayName.toLocal8Bit().constData())
    {
        int event = 0, error = 0, major = 0, minor = 0;
        m_available = m_conn.isOpen() && XTestQueryExtension(m_conn.display(), &event, &error, &major, &minor);
    }

    ~XTestInjector() override
    {
        if (!m_available)
            return;
        Display *dpy = m_conn.display();
        // Nothing stays pressed after the injector goes (a release that
        // never came would leave the key or button stuck).
        for (auto it = m_pressedKeys.cbegin(); it != m_pressedKeys.cend(); ++it)
            XTestFakeKeyEvent(dpy, it.value(), False, CurrentTime);
        for (unsigned int button : m_pressedButtons)
            XTestFakeButtonEvent(dpy, button, False, CurrentTime);
        // Give the lent keys their own mapping back.
        for (const Lent &lent : m_lent)
            XChangeKeyboardMapping(dpy, lent.code, int(lent.original.size()), const_cast<KeySym *>(lent.original.data()), 1);
        XSync(dpy, False);
    }

    bool isAvailable() const override { return m_available; }

    bool moveTo(const QPoint &pos) override
    {
        if (!m_available)
            return false;
        const QPoint root = pos + x11::primaryOrigin(&m_conn);
        XTestFakeMotionEvent(m_conn.display(), -1, root.x(), root.y(), CurrentTime);
        return flush();
    }

    bool button(Button which, bool down) override
    {
        if (!m_available)
            return false;
        const unsigned int b = which == Button::Left ? Button1 : which == Button::Middle ? Button2 : Button3;
        if (down && !m_pressedButtons.contains(b))
            m_pressedButtons.append(b);
        else if (!down)
            m_pressedButtons.removeAll(b);
        XTestFakeButtonEvent(m_conn.display(), b, down, CurrentTime);
        return flush();
    }

    bool wheel(int delta) override
    {
        if (!m_available)
            return false;
        if ((delta > 0 && m_wheelRest < 0) || (delta < 0 && m_wheelRest > 0))
            m_wheelRest = 0;
        m_wheelRest += delta;
        const int notches = m_wheelRest / 120;
        m_wheelRest -= notches * 120;
        // Buttons 4 and 5 are the wheel turned up and down.
        const unsigned int b = notches > 0 ? Button4 : Button5;
        for (int i = 0; i < qAbs(notches); ++i) {
            XTestFakeButtonEvent(m_conn.display(), b, True, CurrentTime);
            XTestFakeButtonEvent(m_conn.display(), b, False, CurrentTime);
        }
        return flush();
    }

    bool keysym(quint32 ks, bool down) override
    {
        if (!m_available || ks == 0)
            return false;
        int code = 0;
        if (!down && m_pressedKeys.contains(ks)) {
            code = m_pressedKeys.take(ks);
        } else {
            KeyMap map;
            if (!map.read(m_conn.display()))
                return false;
            code = map.find(KeySym(ks));
            if (!code && down)
                code = lend(map, KeySym(ks));
            if (!code)
                return false;
            if (down)
                m_pressedKeys.insert(ks, code);
        }
        XTestFakeKeyEvent(m_conn.display(), unsigned(code), down, CurrentTime);
        return flush();
    }

    bool scanCode(quint32 scan, bool down) override
    {
        if (!m_available)
            return false;
        // The evdev key codes are the kernel's, which follow set 1 for the
        // keys of the main block, plus 8.
        const int code = int(scan & 0x7f) + 8;
        int minCode = 0, maxCode = 0;
        XDisplayKeycodes(m_conn.display(), &minCode, &maxCode);
        if (code < minCode || code > maxCode)
            return false;
        XTestFakeKeyEvent(m_conn.display(), unsigned(code), down, CurrentTime);
        return flush();
    }

    bool virtualKey(int vk, bool down) override
    {
        const quint32 ks = keysymForVirtualKey(vk);
        return ks != 0 && keysym(ks, down);
    }

    bool typeCharacter(char32_t character) override
    {
        if (!m_available)
            return false;
        if (character >= 0xd800 && character <= 0xdbff) {
            m_highSurrogate = character;
            return true;
        }
        if (character >= 0xdc00 && character <= 0xdfff) {
            if (!m_highSurrogate)
                return false;
            character = 0x10000 + ((m_highSurrogate - 0xd800) << 10) + (character - 0xdc00);
        }
        m_highSurrogate = 0;
        const quint32 ks = keysymForCharacter(character);
        if (!ks)
            return false;
        Display *dpy = m_conn.display();
        KeyMap map;
        if (!map.read(dpy))
            return false;
        // A key that gives the character without modifiers is used as it
        // is, unless Shift or Caps Lock would change what it types now.
        int index = -1;
        int code = map.find(KeySym(ks), &index);
        if (!code || index != 0 || (modifierState() & (ShiftMask | LockMask)))
            code = lend(map, KeySym(ks));
        if (!code)
            return false;
        XTestFakeKeyEvent(dpy, unsigned(code), True, CurrentTime);
        XTestFakeKeyEvent(dpy, unsigned(code), False, CurrentTime);
        return flush();
    }

    bool needsShift(quint32 ks) const override
    {
        KeyMap map;
        if (!m_available || !map.read(m_conn.display()))
            return false;
        int index = -1;
        return map.find(KeySym(ks), &index) && index == 1;
    }

private:
    // A key code lent to a keysym the layout lacks, and what it held before.
    struct Lent {
        int code = 0;
        KeySym keysym = NoSymbol;
        quint64 lastUse = 0;
        std::vector<KeySym> original;
    };

    // Puts ks on a spare key code and returns it. The key keeps the keysym
    // until it is needed for another one (the least recently used is taken)
    // or the injector goes: a client reads a key press with the mapping it
    // last heard of, so changing the key back at once could make it read
    // the old mapping. Spare codes are those without any keysym; when the
    // layout has none, the highest codes are borrowed and restored later.
    int lend(const KeyMap &map, KeySym ks)
    {
        ++m_useCount;
        for (Lent &lent : m_lent) {
            if (lent.keysym == ks) {
                lent.lastUse = m_useCount;
                return lent.code;
            }
        }
        constexpr int kMaxLent = 8;
        Lent *slot = nullptr;
        if (int(m_lent.size()) < kMaxLent) {
            int code = 0;
            for (int c = map.minCode; c <= map.maxCode && !code; ++c) {
                if (map.isEmpty(c) && !isLent(c))
                    code = c;
            }
            for (int c = map.maxCode; c >= map.minCode && !code; --c) {
                if (!isLent(c) && !isPressed(c))
                    code = c;
            }
            if (code) {
                Lent lent;
                lent.code = code;
                for (int i = 0; i < map.perCode; ++i)
                    lent.original.push_back(map.at(code, i));
                m_lent.push_back(lent);
                slot = &m_lent.back();
            }
        }
        if (!slot) {
            for (Lent &lent : m_lent) {
                if (!isPressed(lent.code) && (!slot || lent.lastUse < slot->lastUse))
                    slot = &lent;
            }
        }
        if (!slot)
            return 0;
        // The same keysym with and without Shift, so a held Shift changes nothing.
        KeySym syms[2] = {ks, ks};
        x11::ErrorTrap trap(m_conn.display());
        XChangeKeyboardMapping(m_conn.display(), slot->code, 2, syms, 1);
        if (trap.failed())
            return 0;
        slot->keysym = ks;
        slot->lastUse = m_useCount;
        return slot->code;
    }

    bool isLent(int code) const
    {
        return std::any_of(m_lent.begin(), m_lent.end(), [code](const Lent &l) { return l.code == code; });
    }
    bool isPressed(int code) const
    {
        for (auto it = m_pressedKeys.cbegin(); it != m_pressedKeys.cend(); ++it) {
            if (it.value() == code)
                return true;
        }
        return false;
    }

    unsigned int modifierState() const
    {
        XkbStateRec state{};
        if (XkbGetState(m_conn.display(), XkbUseCoreKbd, &state) != Success)
            return 0;
        return state.mods;
    }

    bool flush()
    {
        XFlush(m_conn.display());
        return true;
    }

    x11::Connection m_conn;
    bool m_available = false;
    int m_wheelRest = 0;
    char32_t m_highSurrogate = 0;
    quint64 m_useCount = 0;
    std::vector<Lent> m_lent;
    QHash<quint32, int> m_pressedKeys; // keysym pressed -> its key code
    QList<unsigned int> m_pressedButtons;
};

} // namespace

std::unique_ptr<InputInjector> createInputInjector(const QString &displayName)
{
    return std::make_unique<XTestInjector>(displayName);
}

quint32 keysymForCharacter(char32_t c)
{
    if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return 0;
    return c <= 0xff ? quint32(c) : 0x01000000u + quint32(c);
}

quint32 keysymForVirtualKey(int vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return quint32(vk - 'A' + XK_a);
    if (vk >= '0' && vk <= '9')
        return quint32(vk);
    if (vk >= 0x70 && vk <= 0x87) // VK_F1 .. VK_F24
        return quint32(XK_F1 + (vk - 0x70));
    if (vk >= 0x60 && vk <= 0x69) // VK_NUMPAD0 .. VK_NUMPAD9
        return quint32(XK_KP_0 + (vk - 0x60));
    switch (vk) {
    case 0x03: return XK_Break;        // VK_CANCEL
    case 0x08: return XK_BackSpace;    // VK_BACK
    case 0x09: return XK_Tab;
    case 0x0c: return XK_Clear;
    case 0x0d: return XK_Return;
    case 0x10: return XK_Shift_L;      // VK_SHIFT
    case 0x11: return XK_Control_L;    // VK_CONTROL
    case 0x12: return XK_Alt_L;        // VK_MENU
    case 0x13: return XK_Pause;
    case 0x14: return XK_Caps_Lock;    // VK_CAPITAL
    case 0x15: return XK_Kana_Shift;   // VK_KANA
    case 0x19: return XK_Kanji;        // VK_KANJI
    case 0x1b: return XK_Escape;
    case 0x20: return XK_space;
    case 0x21: return XK_Prior;        // VK_PRIOR (Page Up)
    case 0x22: return XK_Next;         // VK_NEXT (Page Down)
    case 0x23: return XK_End;
    case 0x24: return XK_Home;
    case 0x25: return XK_Left;
    case 0x26: return XK_Up;
    case 0x27: return XK_Right;
    case 0x28: return XK_Down;
    case 0x29: return XK_Select;
    case 0x2a: return XK_Print;        // VK_PRINT
    case 0x2b: return XK_Execute;
    case 0x2c: return XK_Print;        // VK_SNAPSHOT
    case 0x2d: return XK_Insert;
    case 0x2e: return XK_Delete;
    case 0x2f: return XK_Help;
    case 0x5b: return XK_Super_L;      // VK_LWIN
    case 0x5c: return XK_Super_R;      // VK_RWIN
    case 0x5d: return XK_Menu;         // VK_APPS
    case 0x6a: return XK_KP_Multiply;
    case 0x6b: return XK_KP_Add;
    case 0x6c: return XK_KP_Separator;
    case 0x6d: return XK_KP_Subtract;
    case 0x6e: return XK_KP_Decimal;
    case 0x6f: return XK_KP_Divide;
    case 0x90: return XK_Num_Lock;
    case 0x91: return XK_Scroll_Lock;
    case 0xa0: return XK_Shift_L;      // VK_LSHIFT
    case 0xa1: return XK_Shift_R;
    case 0xa2: return XK_Control_L;
    case 0xa3: return XK_Control_R;
    case 0xa4: return XK_Alt_L;        // VK_LMENU
    case 0xa5: return XK_Alt_R;
    // The OEM keys as a US layout labels them.
    case 0xba: return XK_semicolon;    // VK_OEM_1
    case 0xbb: return XK_equal;        // VK_OEM_PLUS
    case 0xbc: return XK_comma;
    case 0xbd: return XK_minus;
    case 0xbe: return XK_period;
    case 0xbf: return XK_slash;        // VK_OEM_2
    case 0xc0: return XK_grave;        // VK_OEM_3
    case 0xdb: return XK_bracketleft;  // VK_OEM_4
    case 0xdc: return XK_backslash;    // VK_OEM_5
    case 0xdd: return XK_bracketright; // VK_OEM_6
    case 0xde: return XK_apostrophe;   // VK_OEM_7
    case 0xe2: return XK_backslash;    // VK_OEM_102
    default: return 0;
    }
}

} // namespace plat::input
