// bringWindowToFront on a real X server (the test environment's Xvfb, which
// runs without a window manager): the window ends up on top of the stacking
// order with the input focus; a null or unknown id gives 0.
#include "platform/windowraise.h"

#include <QtTest>

#include <X11/Xlib.h>

namespace {

// The position of w among the root window's children, bottom to top.
int stackingIndex(Display *d, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return -1;
    int index = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == w)
            index = int(i);
    }
    XFree(children);
    return index;
}

Window mappedWindow(Display *d, int x, int y)
{
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 300, 200, 0, 0, 0xffffff);
    XSelectInput(d, w, StructureNotifyMask);
    XMapWindow(d, w);
    for (XEvent e; XWindowEvent(d, w, StructureNotifyMask, &e), e.type != MapNotify;) {
    }
    return w;
}

} // namespace

class TestWindowRaise : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X display (run under tools/test-env)");
        // A server that was started a moment ago may not accept us at once.
        for (int attempt = 0; attempt < 30 && !m_display; ++attempt) {
            m_display = XOpenDisplay(nullptr);
            if (!m_display)
                QTest::qWait(100);
        }
        QVERIFY(m_display);
    }
    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void raisesAndFocuses()
    {
        const Window lower = mappedWindow(m_display, 100, 100);
        const Window upper = mappedWindow(m_display, 150, 150);
        XSync(m_display, False);
        QVERIFY(stackingIndex(m_display, lower) < stackingIndex(m_display, upper));

        QVERIFY(plat::bringWindowToFront(quint64(lower), false) != 0);
        XSync(m_display, False);
        QVERIFY(stackingIndex(m_display, lower) > stackingIndex(m_display, upper));
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        QCOMPARE(focus, lower);

        // An unmapped window is mapped again.
        XUnmapWindow(m_display, upper);
        XSync(m_display, False);
        QVERIFY(plat::bringWindowToFront(quint64(upper), true) != 0);
        XWindowAttributes attributes{};
        XSync(m_display, False);
        QVERIFY(XGetWindowAttributes(m_display, upper, &attributes));
        QVERIFY(attributes.map_state != IsUnmapped);

        XDestroyWindow(m_display, lower);
        XDestroyWindow(m_display, upper);
    }

    void invalidIds()
    {
        QCOMPARE(plat::bringWindowToFront(0, false), 0);
        // An id the server never handed out.
        QCOMPARE(plat::bringWindowToFront(0x7ffffff0, true), 0);
    }

private:
    Display *m_display = nullptr;
};

QTEST_GUILESS_MAIN(TestWindowRaise)
#include "tst_windowraise.moc"
