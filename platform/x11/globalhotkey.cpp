/*
 * Grabs a key combination on the X root window and emits activated() when it is pressed, whichever
 * program has the focus. setShortcut() turns the Qt key into a keysym, finds a keycode for it in
 * the server's mapping and grabs that with four lock-key variants; nativeEventFilter() then
 * compares key presses with the stored keycode and modifiers. Objects with the same combination
 * share one set of grabs, counted in a table without a lock, so they all belong on one thread. A
 * non-zero m_keycode marks an object that holds a share.
 */
#include "platform/globalhotkey.h"

#include <QCoreApplication>
#include <QHash>
#include <QX11Info>
#include <QtDebug>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// Several objects may hold the same combination (two actions may share a
// shortcut); the server knows one grab per client, released with the last
// of them.
QHash<quint32, int> &grabCounts()
{
    static QHash<quint32, int> counts;
    return counts;
}

quint32 grabKey(quint8 keycode, quint16 modifiers)
{
    // The keycode sits above the 16 modifier bits, so two combinations never collide: keycode 38
    // with Control (4) gives 38 * 65536 + 4 = 2490372.
    return quint32(keycode) << 16 | modifiers;
}

// The keyboard mapping of the application's connection.
struct Mapping {
    xcb_keycode_t minCode = 0;
    int perCode = 0;
    std::vector<xcb_keysym_t> syms;

    explicit Mapping(xcb_connection_t *c)
    {
        const xcb_setup_t *setup = xcb_get_setup(c);
        minCode = setup->min_keycode;
        // Keycodes 8 to 255, the widest range X allows, give 248, which still fits the quint8 of
        // the request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *reply =
            xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, minCode, quint8(count)), nullptr);
        // Without a reply perCode stays 0, and find() then returns 0 for every keysym.
        if (!reply)
            return;
        perCode = reply->keysyms_per_keycode;
        const xcb_keysym_t *all = xcb_get_keyboard_mapping_keysyms(reply);
        syms.assign(all, all + xcb_get_keyboard_mapping_keysyms_length(reply));
        std::free(reply);
    }

    // The first key that gives ks, with the fewest modifiers; 0 when none.
    xcb_keycode_t find(xcb_keysym_t ks) const
    {
        if (perCode <= 0)
            return 0;
        const size_t codes = syms.size() / size_t(perCode);
        // Columns outside, keys inside: a key that gives ks unshifted wins over a lower keycode
        // that has it only in a later column. The table runs key by key, so with perCode 7, column
        // 1 of the third key is at 2 * 7 + 1 = 15.
        for (int col = 0; col < perCode; ++col) {
            for (size_t i = 0; i < codes; ++i) {
                if (syms[i * size_t(perCode) + size_t(col)] == ks)
                    return xcb_keycode_t(minCode + i);
            }
        }
        return 0;
    }
};

// The modifier bit Num Lock is bound to (Mod2 on nearly every layout).
quint16 numLockMask(xcb_connection_t *c, const Mapping &mapping)
{
    const xcb_keycode_t numLock = mapping.find(XK_Num_Lock);
    quint16 mask = XCB_MOD_MASK_2;
    xcb_get_modifier_mapping_reply_t *reply =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!reply)
        return mask;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // Eight rows of perModifier keycodes: Shift, Lock, Control, Mod1 to Mod5. A match in row 4
    // gives 1 << 4 = 16, which is Mod2. Unused slots hold 0, so the numLock test keeps a keyboard
    // without that key from matching them.
    for (int mod = 0; mod < 8 && numLock; ++mod) {
        for (int i = 0; i < perModifier; ++i) {
            if (codes[mod * perModifier + i] == numLock)
                mask = quint16(1u << mod);
        }
    }
    std::free(reply);
    return mask;
}

// Refreshed by setShortcut() and shared by all objects: the event filter has to strip the same bit
// that variants() adds.
quint16 s_numLockMask = XCB_MOD_MASK_2;

// The four grabs of one combination: as it is, and with Caps Lock, Num Lock
// or both on.
std::vector<quint16> variants(quint16 modifiers)
{
    // X compares a grab's modifiers exactly, so a single grab would go quiet while Caps Lock is
    // on. Control (4) with Num Lock on Mod2 gives 4, 6, 20 and 22.
    return {modifiers, quint16(modifiers | XCB_MOD_MASK_LOCK), quint16(modifiers | s_numLockMask),
            quint16(modifiers | XCB_MOD_MASK_LOCK | s_numLockMask)};
}

void ungrab(xcb_connection_t *c, xcb_window_t root, quint8 keycode, quint16 modifiers)
{
    for (quint16 m : variants(modifiers))
        xcb_ungrab_key(c, keycode, root, m);
    // Ungrab requests have no reply; without the flush they could sit in the output buffer and the
    // key would stay taken.
    xcb_flush(c);
}

} // namespace

GlobalHotkey::GlobalHotkey(const QKeySequence &shortcut, QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
    setShortcut(shortcut);
}

GlobalHotkey::~GlobalHotkey()
{
    release();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool GlobalHotkey::setShortcut(const QKeySequence &shortcut)
{
    // The old combination goes first, whatever becomes of the new one: after a failure the object
    // holds no grab, though m_shortcut keeps the refused sequence.
    release();
    m_shortcut = shortcut;
    if (shortcut.isEmpty() || !QX11Info::isPlatformX11())
        return false;
    // Only the first chord of a sequence counts. Its int holds the modifier bits above the key
    // code: Ctrl+A is 0x04000041.
    const int combined = shortcut[0];
    const quint32 keysym = keysymForQtKey(combined & ~int(Qt::KeyboardModifierMask));
    if (!keysym) {
        qWarning() << "plat::GlobalHotkey::setShortcut: no X key for" << shortcut.toString();
        return false;
    }
    xcb_connection_t *c = QX11Info::connection();
    const xcb_window_t root = xcb_window_t(QX11Info::appRootWindow());
    if (!c || !root)
        return false;
    const Mapping mapping(c);
    const xcb_keycode_t keycode = mapping.find(keysym);
    if (!keycode) {
        qWarning() << "plat::GlobalHotkey::setShortcut: the keyboard has no key for" << shortcut.toString();
        return false;
    }
    s_numLockMask = numLockMask(c, mapping);
    quint16 modifiers = 0;
    if (combined & Qt::ShiftModifier)
        modifiers |= XCB_MOD_MASK_SHIFT;
    if (combined & Qt::ControlModifier)
        modifiers |= XCB_MOD_MASK_CONTROL;
    if (combined & Qt::AltModifier)
        modifiers |= XCB_MOD_MASK_1;
    if (combined & Qt::MetaModifier)
        modifiers |= XCB_MOD_MASK_4;

    // A new combination gets an entry of 0 here, which the refusal path has to remove again. count
    // refers into the hash, so nothing may be inserted before ++count.
    int &count = grabCounts()[grabKey(keycode, modifiers)];
    if (count == 0) {
        // Checked requests: a combination another client holds is refused
        // with BadAccess, which comes back here instead of as an event.
        std::vector<xcb_void_cookie_t> cookies;
        for (quint16 m : variants(modifiers)) {
            cookies.push_back(xcb_grab_key_checked(c, 0, root, m, keycode, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
        }
        bool refused = false;
        for (xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t *error = xcb_request_check(c, cookie)) {
                refused = true;
                std::free(error);
            }
        }
        if (refused) {
            // Some of the four variants may have been granted before one was refused; this gives
            // those back.
            ungrab(c, root, keycode, modifiers);
            grabCounts().remove(grabKey(keycode, modifiers));
            qWarning() << "plat::GlobalHotkey::setShortcut:" << shortcut.toString() << "is taken by another program";
            return false;
        }
    }
    ++count;
    m_keycode = keycode;
    m_modifiers = modifiers;
    return true;
}

// Gives up this object's share: with two holders the count goes 2, 1, 0 and only the last step
// ungrabs. Does nothing without a share, so it can be called at any time.
void GlobalHotkey::release()
{
    if (!m_keycode)
        return;
    const quint32 key = grabKey(m_keycode, m_modifiers);
    if (--grabCounts()[key] <= 0) {
        grabCounts().remove(key);
        if (xcb_connection_t *c = QX11Info::connection())
            ungrab(c, xcb_window_t(QX11Info::appRootWindow()), m_keycode, m_modifiers);
    }
    m_keycode = 0;
    m_modifiers = 0;
}

bool GlobalHotkey::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    if (!m_keycode || eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto *key = static_cast<const xcb_key_press_event_t *>(message);
    // Bits 0 to 7 are the modifiers, higher ones the mouse buttons. With the lock bits gone,
    // Control with Num Lock, 4 | 16 = 20, compares as 4.
    const quint16 state = key->state & 0xff & ~(XCB_MOD_MASK_LOCK | s_numLockMask);
    if (key->detail == m_keycode && state == m_modifiers)
        emit activated();
    // Other objects may hold the same combination: let them see it too.
    return false;
}

quint32 GlobalHotkey::keysymForQtKey(int key)
{
    // Has to come before the ASCII range below, which would give the upper-case keysym: Key_A
    // (0x41) becomes XK_a (0x61), which find() meets in the unshifted column.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(XK_a + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(XK_F1 + (key - Qt::Key_F1));
    // Qt's codes of the other Latin-1 keys are their characters, letters in
    // upper case; the key's own keysym is the lower-case one.
    if (key >= 0xc0 && key <= 0xde && key != 0xd7)
        return quint32(key + 0x20);
    // In these ranges keysyms equal the Latin-1 codes. The multiplication sign (0xd7), which has
    // no lower case, passes through here too.
    if ((key >= 0x20 && key <= 0x7e) || (key >= 0xa0 && key <= 0xff))
        return quint32(key);
    switch (key) {
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Backtab: return XK_ISO_Left_Tab;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Enter: return XK_KP_Enter;
    case Qt::Key_Insert: return XK_Insert;
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Pause: return XK_Pause;
    case Qt::Key_Print: return XK_Print;
    case Qt::Key_SysReq: return XK_Sys_Req;
    case Qt::Key_Clear: return XK_Clear;
    case Qt::Key_Home: return XK_Home;
    case Qt::Key_End: return XK_End;
    case Qt::Key_Left: return XK_Left;
    case Qt::Key_Up: return XK_Up;
    case Qt::Key_Right: return XK_Right;
    case Qt::Key_Down: return XK_Down;
    case Qt::Key_PageUp: return XK_Prior;
    case Qt::Key_PageDown: return XK_Next;
    case Qt::Key_CapsLock: return XK_Caps_Lock;
    case Qt::Key_NumLock: return XK_Num_Lock;
    case Qt::Key_ScrollLock: return XK_Scroll_Lock;
    case Qt::Key_Menu: return XK_Menu;
    case Qt::Key_Help: return XK_Help;
    default: return 0;
    }
}

} // namespace plat
