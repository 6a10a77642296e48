// The cast-content picker on an X server of the test's own under openbox:
// its size on several screens, which windows it lists (and which never),
// in what order and with what titles, icons and captures, how the list
// follows raised, minimised and closed windows, the selection rules, what
// the main window is told, and a chosen window cast to the receiver
// simulator.

#include "core/datafolder.h"
#include "core/socketporttool.h"
#include "dialogs/mirroritem.h"
#include "dialogs/startmirror.h"
#include "dialogs/windowmirror.h"
#include "engine/desktop_rtsp.h"
#include "platform/screen.h"
#include "platform/windowcapture.h"
#include "platform/windowlist.h"
#include "platform/x11threads.h"
#include "tests/support/catalogue.h"
#include "tests/support/eventwait.h"
#include "tests/support/privatepulse.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/videoprobe.h"
#include "tests/support/windowmanager.h"
#include "tests/support/xserverprocess.h"
#include "widgetkit/screenprovider.h"
#include "widgetkit/vwidgetbutton.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTranslator>
#include <QtTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {

// A primary screen of a given size for the widget kit.
class FakeScreen : public ScreenProvider {
public:
    explicit FakeScreen(const QSize &size) : m_size(size) {}
    QList<QRect> screenGeometries() const override { return {QRect(QPoint(0, 0), m_size)}; }
    int screenNumber(const QWidget *) const override { return 0; }

private:
    QSize m_size;
};

// One tile of the list as the user sees it.
struct Tile {
    QString title;
    QImage capture;
    QImage icon;
    bool checked = false;
    MirrorItem *widget = nullptr;
};

QImage imageOf(const QLabel *label)
{
    return label ? label->pixmap(Qt::ReturnByValue).toImage() : QImage();
}

QRgb centre(const QImage &image)
{
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2) | 0xff000000u;
}

// Colours as a capture of a 24-bit screen gives them back.
bool sameColour(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) < 8 && qAbs(qGreen(a) - qGreen(b)) < 8 && qAbs(qBlue(a) - qBlue(b)) < 8;
}

// What the main window hears from the picker, in the order it hears it.
struct MainWindowEar {
    QList<MirrorTool> tools;
    QList<HWND> windows;
    int toolsFromGuiThread = 0; // emitted on the GUI thread: the call reaches the window directly
    void clear()
    {
        tools.clear();
        windows.clear();
        toolsFromGuiThread = 0;
    }
};

// Asks the window manager for the window's own position and size, and
// gives the window its title.
void placeAndName(Display *d, Window w, const QRect &geom, const QString &title)
{
    XSizeHints hints{};
    hints.flags = USPosition | USSize;
    hints.x = geom.x();
    hints.y = geom.y();
    hints.width = geom.width();
    hints.height = geom.height();
    XSetWMNormalHints(d, w, &hints);
    const QByteArray utf8 = title.toUtf8();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size());
}

// An application window that draws itself, as most programs do: its
// background is None, so it shows only what its client draws, which it does
// at every Expose (counted) on a thread and an X connection of its own.
class SelfDrawingWindow {
public:
    SelfDrawingWindow(const QString &title, const QRect &geom, quint32 rgb)
    {
        if (::pipe(m_wake) != 0)
            m_wake[0] = m_wake[1] = -1;
        m_thread = std::thread([this, title, geom, rgb] { run(title, geom, rgb); });
    }
    ~SelfDrawingWindow()
    {
        m_stop = true;
        if (m_wake[1] >= 0)
            (void)::write(m_wake[1], "x", 1);
        m_thread.join();
        for (int fd : m_wake) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    Window window() const { return m_window; }
    int exposes() const { return m_exposes; }

    // Waits until the client has read every event the server sent it before
    // a message sent now through `dpy`.
    bool sync(Display *dpy)
    {
        const long serial = ++m_sent;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = XInternAtom(dpy, "TAVELO_TEST_SYNC", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = serial;
        XSendEvent(dpy, m_window, False, NoEventMask, &event);
        XFlush(dpy);
        return testenv::processEventsUntil([&] { return m_synced.load() >= serial; }, 20000);
    }

private:
    void run(const QString &title, const QRect &geom, quint32 rgb)
    {
        Display *d = XOpenDisplay(nullptr);
        if (!d)
            return;
        XSetWindowAttributes attrs{};
        attrs.background_pixmap = None;
        attrs.event_mask = ExposureMask;
        const Window w = XCreateWindow(d, DefaultRootWindow(d), geom.x(), geom.y(), unsigned(geom.width()),
                                       unsigned(geom.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixmap | CWEventMask, &attrs);
        placeAndName(d, w, geom, title);
        const Atom syncAtom = XInternAtom(d, "TAVELO_TEST_SYNC", False);
        GC gc = XCreateGC(d, w, 0, nullptr);
        XSetForeground(d, gc, rgb);
        XMapWindow(d, w);
        XFlush(d);
        m_window = w;
        while (!m_stop) {
            while (XPending(d) > 0) {
                XEvent event;
                XNextEvent(d, &event);
                if (event.type == Expose) {
                    ++m_exposes;
                    XFillRectangle(d, w, gc, 0, 0, unsigned(geom.width()), unsigned(geom.height()));
                } else if (event.type == ClientMessage && event.xclient.message_type == syncAtom) {
                    m_synced = event.xclient.data.l[0];
                }
            }
            XFlush(d);
            pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
        }
        XFreeGC(d, gc);
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }

    std::thread m_thread;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<Window> m_window{0};
    std::atomic<int> m_exposes{0};
    std::atomic<long> m_synced{0};
    long m_sent = 0;
};

// The window manager of the test's X server, for the one test that plays
// the window manager itself.
testenv::PrivateWindowManager *g_windowManager = nullptr;

} // namespace

Q_DECLARE_METATYPE(plat::WindowFacts)

class TestStartMirror : public QObject {
    Q_OBJECT

private:
    Display *dpy = nullptr;
    QTranslator translator;
    std::unique_ptr<QWidget> mainWindow;
    std::unique_ptr<StartMirror> picker;
    MainWindowEar ear;
    int refreshes = 0;
    std::vector<Window> windows;
    Window alphaWindow = 0; // red, later amber; the one cast at the end

    // A top-level application window: a solid colour, a title, a 16 x 16
    // icon of one colour, at the place it asks for. setup() may add
    // properties before it is mapped. Returns once openbox manages it.
    Window appWindow(const QString &title, const QRect &geom, quint32 rgb, quint32 iconArgb = 0,
                     const std::function<void(Window)> &setup = {})
    {
        XSetWindowAttributes attrs{};
        attrs.background_pixel = rgb;
        const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), geom.x(), geom.y(), unsigned(geom.width()),
                                       unsigned(geom.height()), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel, &attrs);
        placeAndName(dpy, w, geom, title);
        if (iconArgb) {
            std::vector<long> icon{16, 16};
            icon.insert(icon.end(), 16 * 16, long(iconArgb));
            XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(icon.data()), int(icon.size()));
        }
        if (setup)
            setup(w);
        XMapWindow(dpy, w);
        XSync(dpy, False);
        // Managed: in openbox's client list, and in the normal state with
        // its frame mapped (openbox may publish the list first).
        const bool managed = testenv::processEventsUntil(
            [&] {
                if (!plat::topLevelWindows().contains(plat::WindowHandle(w)))
                    return false;
                const std::optional<plat::WindowFacts> facts = plat::windowFacts(plat::WindowHandle(w));
                return facts && facts->wmState == plat::WmState::Normal && facts->viewable;
            },
            20000);
        // openbox may put a new window below the active one; it goes on top
        // of the test's other windows.
        XRaiseWindow(dpy, w);
        XSync(dpy, False);
        const bool onTop = testenv::processEventsUntil(
            [&] {
                const QList<plat::WindowHandle> stack = plat::topLevelWindows();
                for (Window other : windows) {
                    if (stack.contains(other) && stack.indexOf(other) < stack.indexOf(w))
                        return false;
                }
                return true;
            },
            20000);
        if (!managed || !onTop)
            qWarning("openbox did not manage or raise the window %s", qPrintable(title));
        windows.push_back(w);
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

    void destroy(Window w)
    {
        XDestroyWindow(dpy, w);
        XSync(dpy, False);
        windows.erase(std::remove(windows.begin(), windows.end(), w), windows.end());
    }

    // Opens the picker (window-only unless full) and waits until its
    // refreshes have handed everything to the list.
    bool open(bool full = false, int times = 1)
    {
        const int target = refreshes + times;
        for (int i = 0; i < times; ++i)
            picker->ShowIt(full);
        return settled(target);
    }

    // Waits until `target` refreshes have reached the list and no refresh
    // runs any more (one started by a window that opened may end first),
    // and lets what they sent arrive.
    bool settled(int target)
    {
        return testenv::processEventsUntil([&] { return refreshes >= target; }, 30000)
            && QThreadPool::globalInstance()->waitForDone(30000) && drain();
    }

    bool reopen()
    {
        picker->HideIt();
        return open();
    }

    QListWidget *list() const { return picker->findChild<QListWidget *>(QStringLiteral("window_list")); }

    QList<Tile> tiles() const
    {
        QList<Tile> result;
        QListWidget *l = list();
        for (int row = 0; row < l->count(); ++row) {
            auto *tile = qobject_cast<MirrorItem *>(l->itemWidget(l->item(row)));
            if (!tile)
                continue;
            Tile t;
            t.widget = tile;
            t.title = tile->findChild<QLabel *>(QStringLiteral("label_win_title"))->text();
            t.capture = imageOf(tile->findChild<QLabel *>(QStringLiteral("label_screenshot")));
            t.icon = imageOf(tile->findChild<QLabel *>(QStringLiteral("label_icon")));
            t.checked = tile->findChild<VWidgetButton *>(QStringLiteral("widget_window_preview"))->isChecked();
            result.append(t);
        }
        return result;
    }

    QStringList titles() const
    {
        QStringList result;
        for (const Tile &t : tiles())
            result.append(t.title);
        return result;
    }

    Tile tile(const QString &title) const
    {
        for (const Tile &t : tiles()) {
            if (t.title == title)
                return t;
        }
        return Tile();
    }

    QStringList checkedTitles() const
    {
        QStringList result;
        for (const Tile &t : tiles()) {
            if (t.checked)
                result.append(t.title);
        }
        return result;
    }

    VWidgetButton *choice(const char *name) const { return picker->findChild<VWidgetButton *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return picker->findChild<QPushButton *>(QLatin1String(name)); }

    void clickTile(const QString &title)
    {
        const Tile t = tile(title);
        QVERIFY2(t.widget, qPrintable(title));
        QTest::mouseClick(t.widget->findChild<VWidgetButton *>(QStringLiteral("widget_window_preview")),
                          Qt::LeftButton);
    }

    // Lets every signal queued so far arrive (and what they queue in turn).
    bool drain()
    {
        for (int round = 0; round < 3; ++round) {
            bool done = false;
            QMetaObject::invokeMethod(this, [&done]() { done = true; }, Qt::QueuedConnection);
            if (!testenv::processEventsUntil([&done] { return done; }, 20000))
                return false;
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        QVERIFY(testenv::installEnglishCatalogue(translator));
        // The main window: a normal application window of this process.
        mainWindow = std::make_unique<QWidget>();
        mainWindow->setWindowTitle(QStringLiteral("Tavelo main window"));
        mainWindow->setGeometry(1500, 800, 300, 200);
        mainWindow->show();
        QVERIFY(testenv::processEventsUntil(
            [&] { return plat::topLevelWindows().contains(plat::WindowHandle(mainWindow->winId())); }, 20000));

        picker = std::make_unique<StartMirror>();
        picker->setMainWindow(mainWindow.get());
        connect(picker.get(), &StartMirror::signalUpdateListPos, this, [this]() { ++refreshes; },
                Qt::QueuedConnection);
        connect(picker.get(), &StartMirror::signalStartMirrorTool, this, [this](MirrorTool tool) {
            ear.tools.append(tool);
            if (QThread::currentThread() == thread())
                ++ear.toolsFromGuiThread;
        });
        connect(picker.get(), &StartMirror::signalSelectedWindowChange, this,
                [this](HWND window) { ear.windows.append(window); }, Qt::QueuedConnection);
    }

    void cleanupTestCase()
    {
        picker.reset();
        mainWindow.reset();
        for (Window w : windows)
            XDestroyWindow(dpy, w);
        if (dpy)
            XCloseDisplay(dpy);
        // Pool threads keep X connections of their own; they end before the server does.
        QThreadPool::globalInstance()->waitForDone();
        plat::closeThreadConnection();
    }

    void sizeOnScreens_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("tile");
        QTest::addColumn<int>("titlePx");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QRect(531, 303, 858, 474) << QSize(193, 162) << 17;
        QTest::newRow("2560x1440 (no 1.01)") << QSize(2560, 1440) << QRect(714, 407, 1133, 626) << QSize(257, 216)
                                             << 22;
        QTest::newRow("portrait 1080x1920") << QSize(1080, 1920) << QRect(111, 723, 858, 474) << QSize(193, 162)
                                            << 17;
        QTest::newRow("1366x768") << QSize(1366, 768) << QRect(378, 216, 610, 337) << QSize(137, 115) << 12;
    }
    void sizeOnScreens()
    {
        QFETCH(QSize, screen);
        QFETCH(QRect, geometry);
        QFETCH(QSize, tile);
        QFETCH(int, titlePx);
        FakeScreen fake(screen);
        ScreenProvider::install(&fake);
        StartMirror sized;
        MirrorItem item(WindowInfo(), &sized);
        ScreenProvider::install(nullptr);
        QCOMPARE(StartMirror::placementFor(screen).geometry, geometry);
        QCOMPARE(QRect(sized.pos(), sized.size()), geometry);
        QCOMPARE(item.size(), tile);
        const QString style = sized.findChild<QLabel *>(QStringLiteral("label_title"))->styleSheet();
        QVERIFY2(style.contains(QStringLiteral("font-size: %1px").arg(titlePx)), qPrintable(style));
    }

    void whichWindowsAreListed_data()
    {
        QTest::addColumn<plat::WindowFacts>("facts");
        QTest::addColumn<bool>("listed");
        plat::WindowFacts normal;
        normal.window = 0x400001;
        normal.wmState = plat::WmState::Normal;
        normal.viewable = true;
        auto with = [&](const std::function<void(plat::WindowFacts &)> &change) {
            plat::WindowFacts f = normal;
            change(f);
            return f;
        };
        QTest::newRow("plain window") << normal << true;
        QTest::newRow("normal type") << with([](auto &f) { f.types = plat::TypeNormal; }) << true;
        QTest::newRow("dialog without owner") << with([](auto &f) { f.types = plat::TypeDialog; }) << true;
        QTest::newRow("unknown type only") << with([](auto &f) { f.types = plat::TypeOther; }) << true;
        QTest::newRow("minimised") << with([](auto &f) {
            f.wmState = plat::WmState::Iconic;
            f.hidden = true;
            f.viewable = false;
        }) << true;
        QTest::newRow("no window manager, mapped") << with([](auto &f) { f.wmState = plat::WmState::Unknown; })
                                                   << true;
        QTest::newRow("no window manager, unmapped") << with([](auto &f) {
            f.wmState = plat::WmState::Unknown;
            f.viewable = false;
        }) << false;
        QTest::newRow("withdrawn") << with([](auto &f) { f.wmState = plat::WmState::Withdrawn; }) << false;
        QTest::newRow("utility (tool window)") << with([](auto &f) { f.types = plat::TypeUtility; }) << false;
        QTest::newRow("utility with an unknown type")
            << with([](auto &f) { f.types = plat::TypeUtility | plat::TypeOther; }) << false;
        QTest::newRow("toolbar") << with([](auto &f) { f.types = plat::TypeToolbar; }) << false;
        QTest::newRow("dock (task bar)") << with([](auto &f) { f.types = plat::TypeDock; }) << false;
        QTest::newRow("desktop") << with([](auto &f) { f.types = plat::TypeDesktop; }) << false;
        QTest::newRow("splash") << with([](auto &f) { f.types = plat::TypeSplash; }) << false;
        QTest::newRow("notification") << with([](auto &f) { f.types = plat::TypeNotification; }) << false;
        QTest::newRow("skips the task bar") << with([](auto &f) { f.skipTaskbar = true; }) << false;
        QTest::newRow("transient (owned)") << with([](auto &f) { f.transientFor = 0x400002; }) << false;
        QTest::newRow("override-redirect") << with([](auto &f) { f.overrideRedirect = true; }) << false;
        QTest::newRow("root's process") << with([](auto &f) { f.privileged = true; }) << false;
        QTest::newRow("the main window") << with([](auto &f) { f.window = 0x500001; }) << false;
        QTest::newRow("the desktop") << with([](auto &f) { f.window = 0x100; }) << false;
    }
    void whichWindowsAreListed()
    {
        QFETCH(plat::WindowFacts, facts);
        QFETCH(bool, listed);
        QCOMPARE(StartMirror::isListable(facts, 0x500001, 0x100), listed);
    }

    void titlesAreCut_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        const QString a24(24, QLatin1Char('a'));
        QTest::newRow("30 characters") << QString(30, QLatin1Char('a')) << a24 + QStringLiteral("...");
        QTest::newRow("24 characters") << a24 << a24 + QStringLiteral("...");
        QTest::newRow("23 characters") << a24.left(23) << a24.left(23);
        QTest::newRow("empty") << QString() << QString();
        // A character beyond the Basic Multilingual Plane is never cut in two.
        QTest::newRow("emoji at the cut") << a24.left(23) + QStringLiteral("\U0001F600b")
                                          << a24.left(23) + QStringLiteral("...");
    }
    void titlesAreCut()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(MirrorItem::shownTitle(title), shown);
        WindowInfo info;
        info.title = title;
        MirrorItem item(info, nullptr);
        QCOMPARE(item.findChild<QLabel *>(QStringLiteral("label_win_title"))->text(), shown);
    }

    // A tile takes only its own window's record, and a click on the checked
    // tile leaves it checked without a word.
    void tileRecordsAndClicks()
    {
        WindowInfo info;
        info.hwnd = 0x7700001;
        info.title = QStringLiteral("Mine");
        MirrorItem item(info, nullptr);
        item.show();
        QVERIFY(QTest::qWaitForWindowExposed(&item));
        QSignalSpy selected(&item, &MirrorItem::signalWindowSelected);
        auto *frame = item.findChild<VWidgetButton *>(QStringLiteral("widget_window_preview"));
        QVERIFY(!frame->isChecked());

        WindowInfo other = info;
        other.hwnd = 0x7700002;
        other.title = QStringLiteral("Other");
        other.selected = true;
        QCOMPARE(item.UpdateWinInfo(other), -1);
        QVERIFY(!frame->isChecked());
        QCOMPARE(item.findChild<QLabel *>(QStringLiteral("label_win_title"))->text(), QStringLiteral("Mine"));

        QTest::mouseClick(frame, Qt::LeftButton);
        QVERIFY(frame->isChecked());
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().first().value<HWND>(), HWND(0x7700001));
        QTest::mouseClick(frame, Qt::LeftButton);
        QVERIFY(frame->isChecked());
        QCOMPARE(selected.count(), 1);

        WindowInfo renamed = info;
        renamed.title = QStringLiteral("Mine, renamed");
        renamed.selected = false;
        QCOMPARE(item.UpdateWinInfo(renamed), 0);
        QVERIFY(!frame->isChecked());
        QCOMPARE(item.findChild<QLabel *>(QStringLiteral("label_win_title"))->text(), QStringLiteral("Mine, renamed"));
    }

    // With nothing to list the start button is off; the one window there
    // is, is chosen and announced at the opening without a click.
    void emptyListThenOneWindow()
    {
        choice("widget_screen_mirror_body")->setChecked(true);
        choice("widget_expand_screen_body")->setChecked(true);
        QVERIFY(open());
        QVERIFY(!choice("widget_screen_mirror_body")->isChecked());
        QVERIFY(!choice("widget_expand_screen_body")->isChecked());
        QCOMPARE(picker->currentTool(), 2);
        // Neither the main window nor the picker itself is listed.
        QCOMPARE(titles(), QStringList());
        QVERIFY(!button("pushButton_start_mirror")->isEnabled());

        ear.clear();
        const Window solo = appWindow(QStringLiteral("Solo"), QRect(40, 40, 300, 200), 0x00c0c0);
        QVERIFY(reopen());
        QCOMPARE(titles(), QStringList{QStringLiteral("Solo")});
        QCOMPARE(checkedTitles(), QStringList{QStringLiteral("Solo")});
        QCOMPARE(ear.windows, QList<HWND>{HWND(solo)});
        QVERIFY(button("pushButton_start_mirror")->isEnabled());
        destroy(solo);
    }

    void listFollowsTheDesktop()
    {
        // Closed while the windows open: an open picker would list each new
        // one at once (and choose it while it is topmost).
        picker->HideIt();
        const QString alphaTitle = QStringLiteral("Alpha window with a long title");
        const QString alpha = MirrorItem::shownTitle(alphaTitle);
        const QString beta = QStringLiteral("Beta"), gamma = QStringLiteral("Gamma");
        const Window a = appWindow(alphaTitle, QRect(40, 40, 400, 250), 0xd02020, 0xff0000ff);
        alphaWindow = a;
        const Window b = appWindow(beta, QRect(1460, 40, 400, 250), 0x20d020, 0xffffff00);
        const Window g = appWindow(gamma, QRect(40, 800, 400, 250), 0x2020d0, 0);
        // Never listed: a tool palette, a dialog owned by Alpha, a window
        // that keeps off the task bar.
        appWindow(QStringLiteral("Tool"), QRect(500, 40, 200, 150), 0xffffff, 0, [this](Window w) {
            setAtoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_UTILITY"});
        });
        appWindow(QStringLiteral("Owned"), QRect(500, 40, 200, 150), 0xffffff, 0,
                  [this, a](Window w) { XSetTransientForHint(dpy, w, a); });
        appWindow(QStringLiteral("Off the task bar"), QRect(500, 40, 200, 150), 0xffffff, 0, [this](Window w) {
            setAtoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_SKIP_TASKBAR"});
        });

        ear.clear();
        QVERIFY(reopen());
        // Topmost first; the topmost one is chosen in window-only mode.
        QCOMPARE(titles(), (QStringList{gamma, beta, alpha}));
        QCOMPARE(checkedTitles(), QStringList{gamma});
        QCOMPARE(ear.windows, QList<HWND>{HWND(g)});
        QVERIFY(sameColour(centre(tile(alpha).capture), 0xffd02020));
        QVERIFY(sameColour(centre(tile(beta).capture), 0xff20d020));
        QVERIFY(sameColour(centre(tile(gamma).capture), 0xff2020d0));
        QCOMPARE(centre(tile(alpha).icon), 0xff0000ffu);
        QCOMPARE(centre(tile(beta).icon), 0xffffff00u);
        QVERIFY(!tile(gamma).icon.isNull()); // a window without an icon gets a generic one

        // Raised: the order follows. A window chosen earlier stays chosen
        // wherever it now stands, also when two refreshes run one right
        // after the other; each opening names it, and only it, to the main
        // window.
        XRaiseWindow(dpy, a);
        XSync(dpy, False);
        QVERIFY(testenv::processEventsUntil(
            [&] {
                const QList<plat::WindowHandle> stack = plat::topLevelWindows();
                return stack.indexOf(a) < stack.indexOf(g);
            },
            20000));
        ear.clear();
        picker->HideIt();
        QVERIFY(open(false, 2));
        QCOMPARE(titles(), (QStringList{alpha, gamma, beta}));
        QCOMPARE(checkedTitles(), QStringList{gamma});
        QCOMPARE(ear.windows, (QList<HWND>{HWND(g), HWND(g)}));

        // Minimised: still listed, blank, unchosen.
        XIconifyWindow(dpy, b, DefaultScreen(dpy));
        XSync(dpy, False);
        QVERIFY(testenv::processEventsUntil(
            [&] {
                // Once openbox's shrinking animation is over, the frame is gone from the screen.
                return plat::windowFacts(b)->wmState == plat::WmState::Iconic && plat::grabWindowScaled(b, 160).isNull();
            },
            20000));
        QVERIFY(reopen());
        QCOMPARE(titles(), (QStringList{alpha, gamma, beta}));
        QVERIFY(tile(beta).capture.isNull());
        QVERIFY(!tile(beta).checked);

        // Closed: gone. The chosen window went with it, so the opening
        // chooses the topmost.
        destroy(g);
        ear.clear();
        QVERIFY(reopen());
        QCOMPARE(titles(), (QStringList{alpha, beta}));
        QCOMPARE(checkedTitles(), QStringList{alpha});
        QCOMPARE(ear.windows, QList<HWND>{HWND(a)});
    }

    // A click chooses a tile and unchecks the others; the main window's
    // tool changes move the choices and the window selection.
    void choosingAndToolChanges()
    {
        const QString alpha = MirrorItem::shownTitle(QStringLiteral("Alpha window with a long title"));
        const QString beta = QStringLiteral("Beta");
        ear.clear();
        clickTile(beta);
        drain();
        QCOMPARE(checkedTitles(), QStringList{beta});
        QCOMPARE(ear.windows.size(), 1);
        clickTile(beta);
        drain();
        QCOMPARE(checkedTitles(), QStringList{beta});
        QCOMPARE(ear.windows.size(), 1);
        QVERIFY(ear.tools.isEmpty());

        picker->MirrorToolChanged(6);
        picker->MirrorToolChanged(2);
        drain();
        QCOMPARE(picker->currentTool(), 2);
        QCOMPARE(checkedTitles(), QStringList{beta});
        picker->MirrorToolChanged(-1);
        drain();
        QCOMPARE(picker->currentTool(), -1);
        QCOMPARE(checkedTitles(), QStringList{beta});
        picker->MirrorToolChanged(1);
        drain();
        QCOMPARE(picker->currentTool(), 1);
        QVERIFY(checkedTitles().isEmpty());
        QVERIFY(choice("widget_expand_screen_body")->isChecked());
        QVERIFY(!choice("widget_screen_mirror_body")->isChecked());
        picker->MirrorToolChanged(0);
        QCOMPARE(picker->currentTool(), 0);
        QVERIFY(!choice("widget_expand_screen_body")->isChecked());
        QVERIFY(choice("widget_screen_mirror_body")->isChecked());
        QVERIFY(ear.tools.isEmpty());

        // The full picker: a click on a choice announces it and clears the
        // window selection; a click on the checked one announces it again.
        clickTile(alpha);
        drain();
        QCOMPARE(checkedTitles(), QStringList{alpha});
        picker->HideIt();
        QVERIFY(open(true));
        QVERIFY(picker->findChild<QWidget *>(QStringLiteral("widget_other_mirror"))->isVisible());
        ear.clear();
        QTest::mouseClick(choice("widget_expand_screen_body"), Qt::LeftButton);
        drain();
        QCOMPARE(ear.tools, QList<MirrorTool>{1});
        QVERIFY(choice("widget_expand_screen_body")->isChecked());
        QVERIFY(!choice("widget_screen_mirror_body")->isChecked());
        QVERIFY(checkedTitles().isEmpty());
        QTest::mouseClick(choice("widget_expand_screen_body"), Qt::LeftButton);
        QCOMPARE(ear.tools, (QList<MirrorTool>{1, 1}));
        QVERIFY(choice("widget_expand_screen_body")->isChecked());
        picker->MirrorToolChanged(2);
        QVERIFY(reopen());
    }

    // A tile whose window closed after the list was made: the list is made
    // again without it, the screen choice is checked behind the scenes, and
    // nothing is chosen in its place: the main window hears nothing (it is
    // not sent to the screen either), and the start button waits for the
    // user's next click.
    void choosingAClosedWindow()
    {
        const Window gone = appWindow(QStringLiteral("Short-lived"), QRect(500, 40, 300, 200), 0x808080);
        QVERIFY(reopen());
        // The new topmost window, yet the one chosen before stays chosen.
        QCOMPARE(titles().value(0), QStringLiteral("Short-lived"));
        QCOMPARE(checkedTitles(), QStringList{MirrorItem::shownTitle(QStringLiteral("Alpha window with a long title"))});
        destroy(gone);
        ear.clear();
        const int before = refreshes;
        clickTile(QStringLiteral("Short-lived"));
        QVERIFY(choice("widget_screen_mirror_body")->isChecked());
        QVERIFY(settled(before + 1));
        QVERIFY(!titles().isEmpty());
        QVERIFY(!titles().contains(QStringLiteral("Short-lived")));
        QCOMPARE(checkedTitles(), QStringList());
        QVERIFY(ear.tools.isEmpty());
        QVERIFY(ear.windows.isEmpty());
        QCOMPARE(picker->currentTool(), 2);
        QVERIFY(!button("pushButton_start_mirror")->isEnabled());
    }

    // The choice is the user's: while the picker shows, windows open and
    // close beside it; each one that opens is listed, and the window the
    // user chose stays chosen wherever it now stands, while the main window
    // hears of nothing but the click. When the chosen window itself goes,
    // nothing is chosen (not its neighbour) until the next click, and the
    // start button waits for that click.
    void choiceHoldsWhileWindowsComeAndGo()
    {
        picker->HideIt();
        const QString chosenTitle = QStringLiteral("Chosen"), keptTitle = QStringLiteral("Kept");
        const Window chosen = appWindow(chosenTitle, QRect(600, 500, 300, 200), 0x305090);
        const Window kept = appWindow(keptTitle, QRect(900, 500, 300, 200), 0x905030);
        QVERIFY(reopen());
        QCOMPARE(titles().mid(0, 2), (QStringList{keptTitle, chosenTitle})); // the topmost is chosen at the opening
        ear.clear();
        clickTile(chosenTitle);
        QVERIFY(drain());
        QCOMPARE(ear.windows, QList<HWND>{HWND(chosen)});

        std::vector<Window> passing;
        for (int i = 0; i < 4; ++i) {
            const int before = refreshes;
            passing.push_back(appWindow(QStringLiteral("Passing %1").arg(i), QRect(60 + 40 * i, 500, 300, 200),
                                        0x406080 + quint32(i)));
            if (i >= 2) { // each closes two openings later
                destroy(passing[size_t(i - 2)]);
                passing[size_t(i - 2)] = 0;
            }
            QVERIFY(settled(before + 1));
            QCOMPARE(checkedTitles(), QStringList{chosenTitle});
            QCOMPARE(ear.windows, QList<HWND>{HWND(chosen)});
            QVERIFY(button("pushButton_start_mirror")->isEnabled());
        }
        QVERIFY(titles().contains(QStringLiteral("Passing 3")));
        QVERIFY(!titles().contains(QStringLiteral("Passing 0")));

        // The chosen window closes; the next window that opens relists.
        destroy(chosen);
        const int before = refreshes;
        passing.push_back(appWindow(QStringLiteral("Passing 4"), QRect(300, 300, 300, 200), 0x406090));
        QVERIFY(settled(before + 1));
        QVERIFY(titles().contains(QStringLiteral("Passing 4")));
        QVERIFY(!titles().contains(chosenTitle));
        QCOMPARE(checkedTitles(), QStringList());
        QCOMPARE(ear.windows, QList<HWND>{HWND(chosen)});
        QVERIFY(!button("pushButton_start_mirror")->isEnabled());

        // The next click chooses again.
        clickTile(keptTitle);
        QVERIFY(drain());
        QCOMPARE(checkedTitles(), QStringList{keptTitle});
        QCOMPARE(ear.windows, (QList<HWND>{HWND(chosen), HWND(kept)}));
        QVERIFY(button("pushButton_start_mirror")->isEnabled());

        picker->HideIt();
        for (Window w : passing) {
            if (w)
                destroy(w);
        }
        destroy(kept);
    }

    // While a window shows, its tile follows what it shows.
    void liveCapture()
    {
        const QString alpha = MirrorItem::shownTitle(QStringLiteral("Alpha window with a long title"));
        QVERIFY(reopen());
        QVERIFY(sameColour(centre(tile(alpha).capture), 0xffd02020));
        XSetWindowBackground(dpy, alphaWindow, 0xe0a000);
        XClearWindow(dpy, alphaWindow);
        XSync(dpy, False);
        QVERIFY(testenv::processEventsUntil([&] { return sameColour(centre(tile(alpha).capture), 0xffe0a000); },
                                            20000));
    }

    // A window that draws itself, partly covered by another: its tile shows
    // its own pixels where the other covers it, first and at every live
    // capture, and taking the captures does not make it repaint.
    void coveredWindowShowsItsOwnPixels()
    {
        const QString title = QStringLiteral("Draws itself");
        SelfDrawingWindow own(title, QRect(1300, 300, 400, 240), 0x30b0b0);
        QVERIFY(testenv::processEventsUntil(
            [&] {
                const Window w = own.window();
                const std::optional<plat::WindowFacts> facts = plat::windowFacts(plat::WindowHandle(w));
                return w && own.exposes() > 0 && facts && facts->wmState == plat::WmState::Normal && facts->viewable;
            },
            20000));
        // The cover takes the right half of the window and more.
        const QRect frame = plat::windowRect(plat::WindowHandle(own.window()));
        XSetWindowAttributes attrs{};
        attrs.background_pixel = 0xc060ff;
        attrs.override_redirect = True;
        const Window cover = XCreateWindow(dpy, DefaultRootWindow(dpy), frame.center().x(), frame.y() - 20,
                                           unsigned(frame.width()), unsigned(frame.height() + 40), 0, CopyFromParent,
                                           InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attrs);
        XMapRaised(dpy, cover);
        XSync(dpy, False);
        const auto removeCover = qScopeGuard([&] {
            XDestroyWindow(dpy, cover);
            XSync(dpy, False);
        });

        const auto coveredPart = [&]() -> QRgb {
            const QImage capture = tile(title).capture;
            return capture.isNull() ? 0 : capture.pixel(capture.width() * 3 / 4, capture.height() * 3 / 4) | 0xff000000u;
        };
        QVERIFY(reopen());
        QVERIFY2(testenv::processEventsUntil([&] { return sameColour(coveredPart(), 0xff30b0b0); }, 20000),
                 qPrintable(QString::number(coveredPart(), 16)));

        // Three live captures more (each a new picture on the tile).
        QVERIFY(own.sync(dpy));
        const int exposes = own.exposes();
        const auto pictureKey = [&] {
            const Tile t = tile(title);
            const QLabel *label = t.widget ? t.widget->findChild<QLabel *>(QStringLiteral("label_screenshot")) : nullptr;
            return label ? label->pixmap(Qt::ReturnByValue).cacheKey() : 0;
        };
        for (int i = 0; i < 3; ++i) {
            const qint64 key = pictureKey();
            QVERIFY(testenv::processEventsUntil([&] { return pictureKey() != key; }, 20000));
            QVERIFY2(sameColour(coveredPart(), 0xff30b0b0), qPrintable(QString::number(coveredPart(), 16)));
        }
        QVERIFY(own.sync(dpy));
        QCOMPARE(own.exposes(), exposes);
        picker->HideIt();
    }

    // The chosen window cast through the casting session: the receiver
    // decodes that window's picture.
    void castTheChosenWindow()
    {
        REQUIRE_PRIVATE_NETWORK();
        testenv::PrivatePulse pulse;
        QString why;
        if (!pulse.start(&why))
            QSKIP(qPrintable(why));
        QStandardPaths::setTestModeEnabled(true);
        QDir::setCurrent(QDir::tempPath());
        QSettings(settingsIniPath(), QSettings::IniFormat).setValue(QStringLiteral("virtual_audio_enable"), 0);
        testenv::ReceiverSim sim;
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        socketPortTool::instance()->setRtspPort(sim.port(QStringLiteral("rtsp")));
        socketPortTool::instance()->setMirrorDataPort(sim.port(QStringLiteral("video")));

        const QString alpha = MirrorItem::shownTitle(QStringLiteral("Alpha window with a long title"));
        QVERIFY(reopen());
        ear.clear();
        clickTile(QStringLiteral("Beta")); // first another one, then the one to cast
        clickTile(alpha);
        QTest::mouseClick(button("pushButton_start_mirror"), Qt::LeftButton);
        QVERIFY(!picker->isVisible());
        drain();
        QVERIFY(ear.tools.isEmpty());
        QCOMPARE(ear.windows.size(), 2);
        const HWND chosen = ear.windows.last();
        QCOMPARE(chosen, HWND(alphaWindow));

        const int mark = sim.mark();
        QList<int> statuses;
        SessionTiming timing;
        timing.audio.encoderIdleMs = 5;
        desktop_rtsp session("127.0.0.2", chosen, false, timing);
        connect(&session, &desktop_rtsp::notifyStatus, this, [&](int s) { statuses.append(s); });
        session.startRTSP();
        QVERIFY(testenv::processEventsUntil([&] { return statuses.contains(desktop_rtsp::StatusFirstFrame); }, 20000));
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 20000, mark).isEmpty());
        session.stopRTSP();
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        QVERIFY(!end.isEmpty());
        const QImage picture = testenv::lastH264Frame(end.value("file").toString());
        QVERIFY(!picture.isNull());
        const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        QVERIFY2(qAbs(c.red() - 0xe0) < 24 && qAbs(c.green() - 0xa0) < 24 && c.blue() < 40, qPrintable(c.name()));
        sim.stop();
    }

    // Leaving the window-only picker by its close button casts the screen.
    void closeButtonFallsBackToTheScreen()
    {
        QVERIFY(open());
        QVERIFY(!titles().isEmpty());
        ear.clear();
        QTest::mouseClick(button("pushButton_close"), Qt::LeftButton);
        QCOMPARE(ear.tools, QList<MirrorTool>{0});
        QCOMPARE(ear.toolsFromGuiThread, 1);
        QVERIFY(!picker->isVisible());
        QCOMPARE(picker->currentTool(), 0);
        QVERIFY(choice("widget_screen_mirror_body")->isChecked());
        drain();
        QCOMPARE(list()->count(), 0);
        QVERIFY(checkedTitles().isEmpty());
    }

    // A window manager may put a window in its list before it has managed
    // it (WM_STATE, mapping): a window that opens while the picker shows is
    // listed once it is managed, though the list it joined changed before.
    // The test plays the window manager here, so it comes last: openbox
    // stops.
    void windowOpeningListedOnceManaged()
    {
        g_windowManager->stop();
        const Atom wmSelection = XInternAtom(dpy, "WM_S0", False);
        QVERIFY(testenv::processEventsUntil([&] { return XGetSelectionOwner(dpy, wmSelection) == None; }, 20000));
        const Window root = DefaultRootWindow(dpy);
        const auto publish = [&](const std::vector<Window> &bottomToTop) {
            for (const char *name : {"_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST"}) {
                XChangeProperty(dpy, root, XInternAtom(dpy, name, False), XA_WINDOW, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(bottomToTop.data()), int(bottomToTop.size()));
            }
            XSync(dpy, False);
        };
        const auto create = [&](const QString &title) {
            XSetWindowAttributes attrs{};
            attrs.background_pixel = 0x60a060;
            const Window w = XCreateWindow(dpy, root, 100, 100, 300, 200, 0, CopyFromParent, InputOutput,
                                           CopyFromParent, CWBackPixel, &attrs);
            placeAndName(dpy, w, QRect(100, 100, 300, 200), title);
            XSync(dpy, False);
            return w;
        };
        const auto manage = [&](Window w) {
            const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
            const long state[2] = {NormalState, None};
            XChangeProperty(dpy, w, wmState, wmState, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(state), 2);
            XMapWindow(dpy, w);
            XSync(dpy, False);
        };

        publish({});
        QVERIFY(reopen());
        QCOMPARE(titles(), QStringList());
        const Window ready = create(QStringLiteral("Ready"));
        manage(ready);
        const Window late = create(QStringLiteral("Late"));
        const int before = refreshes;
        publish({ready, late});
        QVERIFY(settled(before + 1));
        QCOMPARE(titles(), QStringList{QStringLiteral("Ready")});

        manage(late);
        publish({ready, late});
        QStringList seen;
        QVERIFY2(testenv::processEventsUntil(
                     [&] {
                         seen = titles();
                         return seen.contains(QStringLiteral("Late"));
                     },
                     20000),
                 qPrintable(seen.join(QLatin1Char(','))));
        picker->HideIt();
        XDestroyWindow(dpy, ready);
        XDestroyWindow(dpy, late);
        XSync(dpy, False);
    }
};

int main(int argc, char **argv)
{
    // The picker lists the windows of the whole X server, so it runs on a
    // server of its own, under a window manager, before the application
    // connects to it.
    testenv::PrivateXvfb xvfb;
    testenv::PrivateWindowManager windowManager;
    g_windowManager = &windowManager;
    QString why;
    if (!xvfb.start(&why) || !windowManager.start(xvfb.display(), &why)) {
        std::printf("SKIP   : TestStartMirror::initTestCase() %s\n", qPrintable(why));
        return 0;
    }
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    plat::initX11Threads();
    int status = 0;
    {
        QApplication app(argc, argv);
        TestStartMirror test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_startmirror.moc"
