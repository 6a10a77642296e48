// Input injection and global hot keys on an X server of the test's own
// (pointer moves, key grabs and focus would disturb other tests): injected
// pointer and keys arrive in real Qt widgets, hot keys pressed through XTest
// fire, a combination another client holds is reported as taken.

#include "platform/globalhotkey.h"
#include "platform/inputinjector.h"
#include "tests/support/eventwait.h"
#include "tests/support/xserverprocess.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

// After the Qt headers: Xlib defines names (None, Status) that Qt uses.
#include "tests/support/xtestkeys.h"

#include <X11/keysym.h>

#include <cstdio>
#include <vector>

using plat::input::Button;

namespace {

// Records the mouse events a widget receives.
class MouseRecorder : public QWidget {
public:
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent *e) override { events << QStringLiteral("press %1").arg(name(e->button())); }
    void mouseReleaseEvent(QMouseEvent *e) override { events << QStringLiteral("release %1").arg(name(e->button())); }
    void wheelEvent(QWheelEvent *e) override { events << QStringLiteral("wheel %1").arg(e->angleDelta().y()); }

private:
    static QString name(Qt::MouseButton b)
    {
        return b == Qt::LeftButton ? QStringLiteral("left") : b == Qt::RightButton ? QStringLiteral("right")
                                                                                    : QStringLiteral("middle");
    }
};

std::vector<KeySym> keyboardMapping(Display *dpy)
{
    int minCode = 0, maxCode = 0, per = 0;
    XDisplayKeycodes(dpy, &minCode, &maxCode);
    KeySym *syms = XGetKeyboardMapping(dpy, KeyCode(minCode), maxCode - minCode + 1, &per);
    std::vector<KeySym> all(syms, syms + (maxCode - minCode + 1) * per);
    XFree(syms);
    return all;
}

int g_lastError = 0;
int recordError(Display *, XErrorEvent *e)
{
    g_lastError = e->error_code;
    return 0;
}

} // namespace

class TestX11Input : public QObject {
    Q_OBJECT

private:
    Display *dpy = nullptr; // the test's own connection, playing "another client"

private slots:
    void initTestCase()
    {
        dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
    }
    void cleanupTestCase() { XCloseDisplay(dpy); }

    void pointerMovesAndClicks()
    {
        const std::unique_ptr<plat::input::InputInjector> injector = plat::input::createInputInjector();
        QVERIFY(injector->isAvailable());
        QVERIFY(injector->moveTo(QPoint(123, 456)));
        const auto pointer = [this] {
            Window root = 0, child = 0;
            int x = 0, y = 0, wx = 0, wy = 0;
            unsigned int mask = 0;
            XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &x, &y, &wx, &wy, &mask);
            return QPoint(x, y);
        };
        QTRY_COMPARE_WITH_TIMEOUT(pointer(), QPoint(123, 456), 20000);

        MouseRecorder widget;
        widget.setGeometry(200, 200, 300, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QVERIFY(injector->moveTo(QPoint(350, 350)));
        for (Button b : {Button::Left, Button::Right, Button::Middle}) {
            QVERIFY(injector->button(b, true));
            QVERIFY(injector->button(b, false));
        }
        // Wheel: whole notches at once, parts added up, a turn back drops the part.
        for (int delta : {120, 60, 60, 60, -60, -240})
            QVERIFY(injector->wheel(delta));
        const QStringList expected{
            QStringLiteral("press left"),   QStringLiteral("release left"),  QStringLiteral("press right"),
            QStringLiteral("release right"), QStringLiteral("press middle"), QStringLiteral("release middle"),
            QStringLiteral("wheel 120"),     QStringLiteral("wheel 120"),    QStringLiteral("wheel -120"),
            QStringLiteral("wheel -120"),
        };
        QTRY_COMPARE_WITH_TIMEOUT(widget.events, expected, 20000);
    }

    void keysReachAFocusedLineEdit()
    {
        QLineEdit edit;
        edit.setGeometry(100, 100, 400, 40);
        edit.show();
        edit.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&edit));
        edit.setFocus();
        const std::vector<KeySym> mapBefore = keyboardMapping(dpy);
        {
            const std::unique_ptr<plat::input::InputInjector> injector = plat::input::createInputInjector();
            QVERIFY(injector->keysym(XK_a, true) && injector->keysym(XK_a, false));
            QVERIFY(injector->typeCharacter(U'é'));
            QVERIFY(injector->typeCharacter(U'Ж'));
            // An emoji as the two UTF-16 halves a receiver sends one by one.
            QVERIFY(injector->typeCharacter(char32_t(0xd83d)));
            QVERIFY(injector->typeCharacter(char32_t(0xde00)));
            QVERIFY(!injector->typeCharacter(char32_t(0xde00))); // a lone low half
            QVERIFY(injector->virtualKey(0x42, true) && injector->virtualKey(0x42, false)); // VK 'B'
            QVERIFY(injector->scanCode(0x1e, true) && injector->scanCode(0x9e, false));    // 'A' key, break code
            QTRY_COMPARE_WITH_TIMEOUT(edit.text(), QString::fromUtf8("aéЖ\xf0\x9f\x98\x80" "ba"), 20000);

            // With Shift held a key gives its shifted keysym; typed
            // characters stay what they are.
            QVERIFY(injector->virtualKey(0x10, true)); // VK_SHIFT
            QVERIFY(injector->virtualKey(0x43, true) && injector->virtualKey(0x43, false));
            QVERIFY(injector->typeCharacter(U'd'));
            QVERIFY(injector->typeCharacter(U'é'));
            QVERIFY(injector->virtualKey(0x10, false));
            QVERIFY(injector->virtualKey(0x08, true) && injector->virtualKey(0x08, false)); // VK_BACK
            QTRY_COMPARE_WITH_TIMEOUT(edit.text(), QString::fromUtf8("aéЖ\xf0\x9f\x98\x80" "baCd"), 20000);

            QVERIFY(!injector->needsShift(XK_a));
            QVERIFY(injector->needsShift(XK_A));
            QVERIFY(injector->needsShift(XK_exclam));
            QVERIFY(!injector->needsShift(XK_1));
            QVERIFY(!injector->needsShift(XK_Cyrillic_zhe));

            // Shift is left down when the injector goes.
            QVERIFY(injector->keysym(XK_Shift_L, true));
        }
        // Nothing stuck and the keyboard mapping is as before.
        QCOMPARE(keyboardMapping(dpy), mapBefore);
        const std::unique_ptr<plat::input::InputInjector> injector = plat::input::createInputInjector();
        QVERIFY(injector->typeCharacter(U'x'));
        QTRY_VERIFY_WITH_TIMEOUT(edit.text().endsWith(QLatin1Char('x')), 20000);
        QVERIFY(!edit.text().endsWith(QLatin1Char('X')));
        QVERIFY(!injector->keysym(0, true));
        QVERIFY(!injector->virtualKey(0xff, true));
    }

    void virtualKeyTable_data()
    {
        QTest::addColumn<int>("vk");
        QTest::addColumn<uint>("keysym");
        QTest::newRow("A") << 0x41 << uint(XK_a);
        QTest::newRow("Z") << 0x5a << uint(XK_z);
        QTest::newRow("0") << 0x30 << uint(XK_0);
        QTest::newRow("F1") << 0x70 << uint(XK_F1);
        QTest::newRow("F24") << 0x87 << uint(XK_F24);
        QTest::newRow("numpad 0") << 0x60 << uint(XK_KP_0);
        QTest::newRow("numpad 9") << 0x69 << uint(XK_KP_9);
        QTest::newRow("next") << 0x22 << uint(XK_Next);
        QTest::newRow("left windows") << 0x5b << uint(XK_Super_L);
        QTest::newRow("right alt") << 0xa5 << uint(XK_Alt_R);
        QTest::newRow("oem 1") << 0xba << uint(XK_semicolon);
        QTest::newRow("oem 7") << 0xde << uint(XK_apostrophe);
        QTest::newRow("unknown") << 0x07 << 0u;
        QTest::newRow("F25 is none") << 0x88 << 0u;
    }
    void virtualKeyTable()
    {
        QFETCH(int, vk);
        QFETCH(uint, keysym);
        QCOMPARE(plat::input::keysymForVirtualKey(vk), quint32(keysym));
    }

    void hotKeyFires()
    {
        plat::GlobalHotkey hotkey(QKeySequence(QStringLiteral("Ctrl+Alt+M")));
        QVERIFY(hotkey.isRegistered());
        QSignalSpy spy(&hotkey, &plat::GlobalHotkey::activated);
        // Keys arrive in the order pressed: once this one, pressed last, has
        // fired, every key before it has been handled.
        plat::GlobalHotkey marker(QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        QVERIFY(marker.isRegistered());
        QSignalSpy markers(&marker, &plat::GlobalHotkey::activated);
        const auto allHandled = [&] {
            const int before = markers.count();
            testenv::pressKeys(dpy, {XK_Control_L, XK_Alt_L, XK_k});
            return testenv::processEventsUntil([&] { return markers.count() > before; }, 20000);
        };
        testenv::pressKeys(dpy, {XK_Control_L, XK_Alt_L, XK_m});
        QVERIFY(allHandled());
        QCOMPARE(spy.count(), 1);
        // Without Alt it is another combination.
        testenv::pressKeys(dpy, {XK_Control_L, XK_m});
        QVERIFY(allHandled());
        QCOMPARE(spy.count(), 1);
        // With Num Lock on it still counts.
        testenv::pressKeys(dpy, {XK_Num_Lock});
        QVERIFY(testenv::processEventsUntil([&] { return testenv::numLockOn(dpy); }, 20000));
        testenv::pressKeys(dpy, {XK_Control_L, XK_Alt_L, XK_m});
        QVERIFY(allHandled());
        QCOMPARE(spy.count(), 2);
        testenv::pressKeys(dpy, {XK_Num_Lock});
        QVERIFY(testenv::processEventsUntil([&] { return !testenv::numLockOn(dpy); }, 20000));

        // Changed: the old combination no longer fires, the new one does.
        QVERIFY(hotkey.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E"))));
        testenv::pressKeys(dpy, {XK_Control_L, XK_Alt_L, XK_m});
        testenv::pressKeys(dpy, {XK_Control_L, XK_Shift_L, XK_e});
        QVERIFY(allHandled());
        QCOMPARE(spy.count(), 3);
        QVERIFY(!hotkey.setShortcut(QKeySequence()));
        QVERIFY(!hotkey.isRegistered());
    }

    void sharedCombinationOutlivesOneHolder()
    {
        auto first = std::make_unique<plat::GlobalHotkey>(QKeySequence(QStringLiteral("Ctrl+P")));
        plat::GlobalHotkey second(QKeySequence(QStringLiteral("Ctrl+P")));
        QVERIFY(first->isRegistered() && second.isRegistered());
        QSignalSpy firstSpy(first.get(), &plat::GlobalHotkey::activated);
        QSignalSpy secondSpy(&second, &plat::GlobalHotkey::activated);
        testenv::pressKeys(dpy, {XK_Control_L, XK_p});
        QTRY_VERIFY_WITH_TIMEOUT(firstSpy.count() == 1 && secondSpy.count() == 1, 20000);
        first.reset();
        testenv::pressKeys(dpy, {XK_Control_L, XK_p});
        QTRY_COMPARE_WITH_TIMEOUT(secondSpy.count(), 2, 20000);
    }

    void combinationHeldElsewhereIsTaken()
    {
        const Window root = DefaultRootWindow(dpy);
        const KeyCode k = XKeysymToKeycode(dpy, XK_k);
        XGrabKey(dpy, k, ControlMask | ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(dpy, False);
        {
            plat::GlobalHotkey taken(QKeySequence(QStringLiteral("Ctrl+Shift+K")));
            QVERIFY(!taken.isRegistered());
        }
        XUngrabKey(dpy, k, ControlMask | ShiftMask, root);
        XSync(dpy, False);
        {
            plat::GlobalHotkey mine(QKeySequence(QStringLiteral("Ctrl+Shift+K")));
            QVERIFY(mine.isRegistered());
        }
        // Released with the object: another client may grab it now.
        XErrorHandler previous = XSetErrorHandler(recordError);
        g_lastError = 0;
        XGrabKey(dpy, k, ControlMask | ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
        XSync(dpy, False);
        XSetErrorHandler(previous);
        QCOMPARE(g_lastError, 0);
        XUngrabKey(dpy, k, ControlMask | ShiftMask, root);
        XSync(dpy, False);
    }

    void qtKeysToKeysyms()
    {
        QCOMPARE(plat::GlobalHotkey::keysymForQtKey(Qt::Key_E), quint32(XK_e));
        QCOMPARE(plat::GlobalHotkey::keysymForQtKey(Qt::Key_5), quint32(XK_5));
        QCOMPARE(plat::GlobalHotkey::keysymForQtKey(Qt::Key_F12), quint32(XK_F12));
        QCOMPARE(plat::GlobalHotkey::keysymForQtKey(Qt::Key_PageDown), quint32(XK_Next));
        QCOMPARE(plat::GlobalHotkey::keysymForQtKey(Qt::Key_Adiaeresis), quint32(XK_adiaeresis));
        QCOMPARE(plat::GlobalHotkey::keysymForQtKey(Qt::Key_VolumeUp), 0u);
    }
};

int main(int argc, char **argv)
{
    // Everything here happens on a server of the test's own, which must be
    // there before the application connects to it.
    testenv::PrivateXvfb xvfb;
    QString why;
    if (!xvfb.start(&why)) {
        std::fprintf(stderr, "tst_x11input: %s\n", qPrintable(why));
        return qEnvironmentVariableIsSet("CI") ? 1 : 0;
    }
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No OpenGL: the widgets need none, and Mesa's GLX driver keeps memory
    // that the leak checker would report.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    int status = 0;
    {
        QApplication app(argc, argv);
        TestX11Input test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_x11input.moc"
