// bringWindowToFront on a real X server (the test environment's Xvfb, which
// runs without a window manager): the window ends up on top of the stacking
// order with the input focus; a null or unknown id gives 0.
#include "platform/windowraise.h"

#include <QApplication>
#include <QWidget>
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

} // namespace

class TestWindowRaise : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X display (run under tools/test-env)");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
    }
    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    void raisesAndFocuses()
    {
        QWidget lower, upper;
        lower.setGeometry(100, 100, 300, 200);
        upper.setGeometry(150, 150, 300, 200);
        lower.show();
        upper.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lower));
        QVERIFY(QTest::qWaitForWindowExposed(&upper));
        const Window a = Window(lower.winId()), b = Window(upper.winId());
        XRaiseWindow(m_display, b);
        XSync(m_display, False);
        QVERIFY(stackingIndex(m_display, a) < stackingIndex(m_display, b));

        QVERIFY(plat::bringWindowToFront(quint64(a), false) != 0);
        XSync(m_display, False);
        QVERIFY(stackingIndex(m_display, a) > stackingIndex(m_display, b));
        Window focus = 0;
        int revert = 0;
        QTRY_VERIFY((XGetInputFocus(m_display, &focus, &revert), focus == a));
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

QTEST_MAIN(TestWindowRaise)
#include "tst_windowraise.moc"
