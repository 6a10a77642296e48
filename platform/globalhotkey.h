#pragma once

#include <QAbstractNativeEventFilter>
#include <QKeySequence>
#include <QObject>
#include <QtGlobal>

namespace plat {

// A system-wide keyboard shortcut: one key with Ctrl, Shift, Alt and Meta
// (Super) as modifiers, grabbed on the X root window through the
// application's own X connection, so it fires whichever window has the
// focus. Caps Lock and Num Lock do not matter. A shortcut that another
// program holds already is refused: isRegistered() is false and nothing is
// grabbed. The grab goes with the object or with the next setShortcut().
// GUI thread only, in a QGuiApplication on the xcb platform; elsewhere
// nothing is ever registered.
class GlobalHotkey : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit GlobalHotkey(const QKeySequence &shortcut = QKeySequence(), QObject *parent = nullptr);
    ~GlobalHotkey() override;

    // Releases the current shortcut and grabs the new one (only its first
    // key combination counts); true when it is registered now. An empty
    // sequence registers nothing.
    bool setShortcut(const QKeySequence &shortcut);
    QKeySequence shortcut() const { return m_shortcut; }
    bool isRegistered() const { return m_keycode != 0; }

    // The X keysym for a Qt key (letters as lower case, digits, F1-F35, the
    // named keys); 0 when there is none.
    static quint32 keysymForQtKey(int key);

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

signals:
    // The shortcut was pressed.
    void activated();

private:
    void release();

    QKeySequence m_shortcut;
    quint8 m_keycode = 0;  // 0 while nothing is grabbed
    quint16 m_modifiers = 0;
};

} // namespace plat
