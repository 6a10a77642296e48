// The window list on an X server of the test's own: first without a window
// manager (the XQueryTree fallback), then under openbox (the EWMH stacking
// list, keep-above, minimising), with window facts and icons read back as
// the test's own windows announce them.

#include "platform/screen.h"
#include "platform/windowcapture.h"
#include "platform/windowlist.h"
#include "platform/windowraise.h"
#include "tests/support/eventwait.h"
#include "tests/support/testenv.h"
#include "tests/support/windowmanager.h"
#include "tests/support/xserverprocess.h"

#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <optional>
#include <vector>

using plat::WindowHandle;

namespace {

// The order in which the given windows appear in the list (others left out).
QList<WindowHandle> orderOf(const QList<WindowHandle> &mine)
{
    QList<WindowHandle> order;
    for (WindowHandle w : plat::topLevelWindows()) {
        if (mine.contains(w))
            order.append(w);
    }
    return order;
}

QString namesOf(const QList<WindowHandle> &order, const QMap<WindowHandle, QString> &names)
{
    QStringList result;
    for (WindowHandle w : order)
        result.append(names.value(w, QString::number(w, 16)));
    return result.join(QLatin1Char(','));
}

// The window manager restacks as it goes (a window it is still managing may
// show on top for a moment and then go below the active one), so a check of
// the order waits for it and judges the order it saw when it stopped
// waiting, never a fresh reading. Twenty seconds only catch a hang.
bool waitForOrder(const QList<WindowHandle> &mine, const QList<WindowHandle> &expected, QList<WindowHandle> &seen)
{
    return testenv::processEventsUntil(
        [&] {
            seen = orderOf(mine);
            return seen == expected;
        },
        20000);
}

bool waitForFacts(WindowHandle w, const std::function<bool(const plat::WindowFacts &)> &holds)
{
    return testenv::processEventsUntil(
        [&] {
            const std::optional<plat::WindowFacts> facts = plat::windowFacts(w);
            return facts && holds(*facts);
        },
        20000);
}

} // namespace

class TestWindowList : public QObject {
    Q_OBJECT

private:
    testenv::PrivateXvfb xvfb;
    QByteArray savedDisplay;
    Display *dpy = nullptr;
    testenv::PrivateWindowManager openbox;

    Window makeWindow(const QRect &geom, unsigned long rgb, bool map = true, bool overrideRedirect = false)
    {
        XSetWindowAttributes attrs{};
        attrs.background_pixel = rgb;
        attrs.override_redirect = overrideRedirect;
        const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), geom.x(), geom.y(), unsigned(geom.width()),
                                       unsigned(geom.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel | CWOverrideRedirect, &attrs);
        if (map)
            XMapWindow(dpy, w);
        XSync(dpy, False);
        return w;
    }

    void setAtoms(Window w, const char *property, const std::vector<const char *> &names)
    {
        std::vector<Atom> atoms;
        for (const char *name : names)
            atoms.push_back(XInternAtom(dpy, name, False));
        XChangeProperty(dpy, w, XInternAtom(dpy, property, False), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(atoms.data()), int(atoms.size()));
    }

    void setIcon(Window w, const std::vector<long> &values)
    {
        XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(values.data()), int(values.size()));
        XSync(dpy, False);
    }

private slots:
    void initTestCase()
    {
        savedDisplay = qgetenv("DISPLAY");
        START_PRIVATE_DISPLAY(xvfb);
        dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
    }

    void cleanupTestCase()
    {
        openbox.stop();
        if (dpy)
            XCloseDisplay(dpy);
        plat::closeThreadConnection();
        qputenv("DISPLAY", savedDisplay);
    }

    void stackingWithoutWindowManager()
    {
        const Window a = makeWindow(QRect(10, 10, 100, 100), 0xff0000);
        const Window b = makeWindow(QRect(20, 20, 100, 100), 0x00ff00);
        const Window c = makeWindow(QRect(30, 30, 100, 100), 0x0000ff);
        const Window popup = makeWindow(QRect(40, 40, 50, 50), 0xffffff, true, true);
        const Window hidden = makeWindow(QRect(50, 50, 50, 50), 0xffffff, false);
        const QList<WindowHandle> mine{a, b, c, popup, hidden};
        QCOMPARE(orderOf(mine), (QList<WindowHandle>{c, b, a}));
        XRaiseWindow(dpy, a);
        XSync(dpy, False);
        QCOMPARE(orderOf(mine), (QList<WindowHandle>{a, c, b}));
        for (Window w : {a, b, c, popup, hidden})
            XDestroyWindow(dpy, w);
        XSync(dpy, False);
        QVERIFY(orderOf(mine).isEmpty());
    }

    void factsOfAWindow()
    {
        const Window owner = makeWindow(QRect(0, 0, 50, 50), 0);
        const Window w = makeWindow(QRect(0, 0, 50, 50), 0, false);
        // A title that Xlib stores as COMPOUND_TEXT, and a longer UTF-8 one.
        XTextProperty text{};
        char *title = const_cast<char *>("Präsentation");
        QVERIFY(Xutf8TextListToTextProperty(dpy, &title, 1, XCompoundTextStyle, &text) >= Success);
        XSetWMName(dpy, w, &text);
        XFree(text.value);
        XClassHint hint{const_cast<char *>("gedit"), const_cast<char *>("Gedit")};
        XSetClassHint(dpy, w, &hint);
        XSetTransientForHint(dpy, w, owner);
        const long pid = long(QCoreApplication::applicationPid());
        XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&pid), 1);
        setAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_DIALOG", "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"});
        setAtoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"});
        XSync(dpy, False);

        std::optional<plat::WindowFacts> facts = plat::windowFacts(w);
        QVERIFY(facts);
        QCOMPARE(facts->title, QStringLiteral("Präsentation"));
        QCOMPARE(facts->instanceName, QStringLiteral("gedit"));
        QCOMPARE(facts->className, QStringLiteral("Gedit"));
        QCOMPARE(facts->transientFor, WindowHandle(owner));
        QCOMPARE(facts->pid, QCoreApplication::applicationPid());
        QVERIFY(!facts->privileged);
        QCOMPARE(facts->types, quint32(plat::TypeUtility | plat::TypeDialog | plat::TypeOther));
        QVERIFY(facts->skipTaskbar && facts->above && !facts->hidden);
        QCOMPARE(facts->wmState, plat::WmState::Unknown);
        QVERIFY(!facts->viewable && !facts->overrideRedirect);

        const QByteArray utf8 = QStringLiteral("Отчёт — Writer").toUtf8();
        XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size());
        XSync(dpy, False);
        QCOMPARE(plat::windowFacts(w)->title, QStringLiteral("Отчёт — Writer"));

        XDestroyWindow(dpy, w);
        XDestroyWindow(dpy, owner);
        XSync(dpy, False);
        QVERIFY(!plat::windowFacts(w));
        QVERIFY(!plat::windowFacts(0));
    }

    void iconNearestInSize_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("side");
        QTest::newRow("small") << 22 << 16;
        QTest::newRow("tie takes the larger") << 40 << 48;
        QTest::newRow("exact") << 32 << 32;
        QTest::newRow("large") << 256 << 48;
    }
    void iconNearestInSize()
    {
        QFETCH(int, wanted);
        QFETCH(int, side);
        const Window w = makeWindow(QRect(0, 0, 10, 10), 0, false);
        // Three sizes, each a colour of its own with half-transparent pixels.
        std::vector<long> values;
        for (int s : {16, 32, 48}) {
            values.push_back(s);
            values.push_back(s);
            const long argb = s == 16 ? 0x80ff0000 : s == 32 ? 0x8000ff00 : 0x800000ff;
            values.insert(values.end(), size_t(s * s), argb);
        }
        setIcon(w, values);
        const QImage icon = plat::windowIcon(w, QSize(wanted, wanted));
        QCOMPARE(icon.size(), QSize(side, side));
        QCOMPARE(icon.format(), QImage::Format_ARGB32);
        const QRgb expected = side == 16 ? 0x80ff0000 : side == 32 ? 0x8000ff00 : 0x800000ff;
        QCOMPARE(icon.pixel(side - 1, side - 1), expected);
        XDestroyWindow(dpy, w);
    }

    void iconPropertiesThatLie()
    {
        const Window w = makeWindow(QRect(0, 0, 10, 10), 0, false);
        QVERIFY(plat::windowIcon(w, QSize(16, 16)).isNull()); // no icon at all
        // A good 2 x 2 icon followed by one that claims more than is there.
        setIcon(w, {2, 2, 0xffffffff, 0xffffffff, 0xffffffff, 0xff123456, 64, 64, 0x1, 0x2});
        const QImage icon = plat::windowIcon(w, QSize(64, 64));
        QCOMPARE(icon.size(), QSize(2, 2));
        QCOMPARE(icon.pixel(1, 1), 0xff123456u);
        setIcon(w, {0x7fffffff, 0x7fffffff, 0x1});
        QVERIFY(plat::windowIcon(w, QSize(16, 16)).isNull());
        setIcon(w, {0, 5});
        QVERIFY(plat::windowIcon(w, QSize(16, 16)).isNull());
        XDestroyWindow(dpy, w);
    }

    void underOpenbox()
    {
        START_PRIVATE_WINDOW_MANAGER(openbox, xvfb);

        const Window red = makeWindow(QRect(100, 100, 300, 200), 0xff0000);
        const Window green = makeWindow(QRect(150, 150, 300, 200), 0x00ff00);
        const Window blue = makeWindow(QRect(200, 200, 300, 200), 0x0000ff);
        const QList<WindowHandle> mine{red, green, blue};
        const QMap<WindowHandle, QString> names{{red, "red"}, {green, "green"}, {blue, "blue"}};
        QList<WindowHandle> seen;
#define EXPECT_ORDER(...) \
    do { \
        const QList<WindowHandle> expected_{__VA_ARGS__}; \
        const bool reached_ = waitForOrder(mine, expected_, seen); \
        QVERIFY2(reached_, qPrintable(QStringLiteral("expected %1, the list showed %2") \
                                          .arg(namesOf(expected_, names), namesOf(seen, names)))); \
    } while (0)

        // Managed, each of them; where openbox puts a new window depends on
        // which one has the focus meanwhile, so the test stacks them itself,
        // one raise at a time, each seen on top before the next.
        for (Window w : {red, green, blue})
            QVERIFY(waitForFacts(w, [](const plat::WindowFacts &f) { return f.wmState == plat::WmState::Normal && f.viewable; }));
        for (Window w : {red, green, blue}) {
            XRaiseWindow(dpy, w);
            XSync(dpy, False);
            QVERIFY(testenv::processEventsUntil([&] { return orderOf(mine).value(0) == WindowHandle(w); }, 20000));
        }
        EXPECT_ORDER(blue, green, red);

        // Raised: the order follows.
        QVERIFY(plat::bringWindowToFront(red, false));
        EXPECT_ORDER(red, blue, green);

        // Kept above: stays on top when another window is raised.
        QVERIFY(plat::setKeepAbove(green, true));
        QVERIFY(waitForFacts(green, [](const plat::WindowFacts &f) { return f.above; }));
        EXPECT_ORDER(green, red, blue);
        XRaiseWindow(dpy, blue);
        XSync(dpy, False);
        EXPECT_ORDER(green, blue, red);
        QVERIFY(plat::setKeepAbove(green, false));
        QVERIFY(waitForFacts(green, [](const plat::WindowFacts &f) { return !f.above; }));
        QVERIFY(!plat::setKeepAbove(0, true));

        // A thumbnail shows the window's colour inside its frame.
        const QImage thumb = plat::grabWindowScaled(red, 160);
        QCOMPARE(thumb.width(), 160);
        QCOMPARE(thumb.pixel(thumb.width() / 2, thumb.height() * 3 / 4), 0xffff0000u);

        // Minimised: still listed, iconic and hidden, and no thumbnail once
        // openbox has unmapped it.
        XIconifyWindow(dpy, blue, DefaultScreen(dpy));
        XSync(dpy, False);
        QVERIFY(waitForFacts(blue, [](const plat::WindowFacts &f) { return f.wmState == plat::WmState::Iconic && f.hidden; }));
        QVERIFY(orderOf(mine).contains(blue));
        QVERIFY(testenv::processEventsUntil([&] { return plat::grabWindowScaled(blue, 160).isNull(); }, 20000));

        // Closed: gone from the list.
        XDestroyWindow(dpy, red);
        XSync(dpy, False);
        QVERIFY(testenv::processEventsUntil([&] { return !orderOf(mine).contains(red); }, 20000));
        XDestroyWindow(dpy, green);
        XDestroyWindow(dpy, blue);
        XSync(dpy, False);
#undef EXPECT_ORDER
    }
};

QTEST_GUILESS_MAIN(TestWindowList)
#include "tst_windowlist.moc"
