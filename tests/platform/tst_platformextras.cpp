// Smaller pieces of the platform layer: the awake guard's screen-saver
// suspension on an X server of its own and its idle inhibition on a session
// bus of its own (and none started where the session has no bus), and
// window titles.

#include "platform/power.h"
#include "platform/screen.h"
#include "platform/windowtitle.h"
#include "tests/support/eventwait.h"
#include "tests/support/testenv.h"
#include "tests/support/xserverprocess.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <pthread.h>
#include <unistd.h>

namespace {

// Forks of this process, counted by the parent.
std::atomic<int> g_forks{0};

// The desktop's idle inhibitor, as a session bus offers it.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<int> inhibits{0};
    std::atomic<uint> releasedCookie{0};
    QString application, reason;

public slots:
    uint Inhibit(const QString &app, const QString &why)
    {
        application = app;
        reason = why;
        ++inhibits;
        return 4711;
    }
    void UnInhibit(uint cookie) { releasedCookie = cookie; }
};

// Sets or clears an environment variable for as long as it lives.
class EnvironmentValue {
public:
    EnvironmentValue(const char *name, const QByteArray &value)
        : m_name(name), m_saved(qgetenv(name)), m_was(qEnvironmentVariableIsSet(name))
    {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentValue() { m_was ? qputenv(m_name, m_saved) : qunsetenv(m_name); }

private:
    const char *m_name;
    QByteArray m_saved;
    bool m_was;
};

} // namespace

class TestPlatformExtras : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { pthread_atfork(nullptr, [] { ++g_forks; }, nullptr); }

    // A session without a bus (none named, no bus socket in the runtime
    // folder) on an X display: the guard asks no bus and starts none. Left
    // to itself, libdbus would fork this multi-threaded process to run
    // dbus-launch and wait for that child, which need never get that far.
    void awakeGuardStartsNoBus()
    {
        testenv::PrivateXvfb xvfb;
        const EnvironmentValue display("DISPLAY", qgetenv("DISPLAY")); // put back at the end, also on a failure
        START_PRIVATE_DISPLAY(xvfb);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        const EnvironmentValue address("DBUS_SESSION_BUS_ADDRESS", QByteArray());
        const EnvironmentValue folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        const int forks = g_forks;
        {
            plat::power::AwakeGuard guard;
            QVERIFY(guard.screenSaverSuspended());
            QVERIFY(!guard.idleInhibited());
        }
        QCOMPARE(g_forks - forks, 0);
    }

    // The user's bus socket in the runtime folder, with the desktop's idle
    // inhibitor on it: asked to inhibit while the guard lives, and released
    // with its own cookie after.
    void awakeGuardInhibitsIdleness()
    {
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcess bus;
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address"),
                                                  QStringLiteral("--address=unix:path=") + runtime.path() + "/bus"});
        const auto stopBus = qScopeGuard([&bus] {
            bus.terminate();
            bus.waitForFinished(20000);
        });
        QVERIFY2(bus.waitForReadyRead(20000), "dbus-daemon did not start");
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        const EnvironmentValue named("DBUS_SESSION_BUS_ADDRESS", QByteArray());
        const EnvironmentValue folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

        QDBusConnection desktop = QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
        QVERIFY2(desktop.isConnected(), qPrintable(desktop.lastError().message()));
        FakeScreenSaver saver;
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &saver,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        // The guard waits for the answer on its own thread; this one serves it.
        std::atomic<int> inhibited{-1};
        std::atomic<bool> release{false};
        std::atomic<bool> done{false};
        std::thread session([&] {
            {
                plat::power::AwakeGuard guard;
                inhibited = guard.idleInhibited() ? 1 : 0;
                while (!release)
                    QThread::msleep(5);
            }
            done = true;
        });
        const bool answered = testenv::processEventsUntil([&] { return inhibited != -1; }, 20000);
        release = true;
        const bool ended = testenv::processEventsUntil([&] { return done.load(); }, 20000);
        session.join();
        QVERIFY(answered && ended);
        QCOMPARE(inhibited.load(), 1);
        QCOMPARE(saver.inhibits.load(), 1);
        QCOMPARE(saver.application, QStringLiteral("Tavelo"));
        QVERIFY(testenv::processEventsUntil([&] { return saver.releasedCookie == 4711u; }, 20000));
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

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
