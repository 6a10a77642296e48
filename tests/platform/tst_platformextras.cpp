// Smaller pieces of the platform layer: the awake guard's screen-saver
// suspension on an X server of its own, and window titles.

#include "platform/power.h"
#include "platform/screen.h"
#include "platform/windowtitle.h"
#include "tests/support/testenv.h"
#include "tests/support/xserverprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <unistd.h>

class TestPlatformExtras : public QObject {
    Q_OBJECT

private slots:
    void awakeGuardSuspendsTheScreenSaver()
    {
        // A server of the test's own: its screen saver is about to start.
        testenv::PrivateXvfb xvfb;
        const QByteArray saved = qgetenv("DISPLAY");
        START_PRIVATE_DISPLAY(xvfb);
        Display *dpy = XOpenDisplay(nullptr);
        QVERIFY(dpy);
        int event = 0, error = 0;
        if (!XScreenSaverQueryExtension(dpy, &event, &error)) {
            XCloseDisplay(dpy);
            QSKIP("no MIT-SCREEN-SAVER extension");
        }
        auto saverOn = [dpy] {
            XScreenSaverInfo *info = XScreenSaverAllocInfo();
            XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info);
            const bool on = info->state == ScreenSaverOn;
            XFree(info);
            return on;
        };
        XSetScreenSaver(dpy, 1, 0, DontPreferBlanking, AllowExposures);
        XResetScreenSaver(dpy);
        XSync(dpy, False);
        {
            plat::power::AwakeGuard guard;
            QVERIFY(guard.screenSaverSuspended());
            QTest::qWait(2500);
            QVERIFY(!saverOn());
        }
        // Without the guard the one-second timeout strikes.
        QTRY_VERIFY_WITH_TIMEOUT(saverOn(), 20000);
        XCloseDisplay(dpy);
        qputenv("DISPLAY", saved);
    }

    void windowTitles()
    {
        Display *dpy = XOpenDisplay(nullptr);
        if (!dpy)
            QSKIP("no X server");
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
        XStoreName(dpy, w, "Latin title");
        XSync(dpy, False);
        QCOMPARE(plat::windowTitle(w), QStringLiteral("Latin title"));
        const QByteArray utf8 = QStringLiteral("Präsentation: Übersicht.odp").toUtf8();
        XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(utf8.constData()), utf8.size());
        XSync(dpy, False);
        QCOMPARE(plat::windowTitle(w), QStringLiteral("Präsentation: Übersicht.odp"));
        XDestroyWindow(dpy, w);
        XSync(dpy, False);
        QCOMPARE(plat::windowTitle(w), QString());
        XCloseDisplay(dpy);
        plat::closeThreadConnection();
    }
};

QTEST_GUILESS_MAIN(TestPlatformExtras)
#include "tst_platformextras.moc"
