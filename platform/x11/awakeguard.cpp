#include "platform/power.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <sys/stat.h>

namespace plat::power {

namespace {

QDBusMessage saverCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                          QStringLiteral("/org/freedesktop/ScreenSaver"),
                                          QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

// Whether the session has a bus to ask: one named by the environment, or
// the user's bus socket in the runtime folder (where libdbus looks next).
// Without either, libdbus would "autolaunch" one: fork this multi-threaded
// process to run dbus-launch, block until that child reports, and leave a
// bus daemon behind. A child forked among other threads may never get as far
// as running the program (it can block on a lock another thread held at the
// fork), and the cast's thread would then wait for it for ever.
bool sessionBusExists()
{
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return !named.contains(QLatin1String("autolaunch:"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat info {};
    return ::stat(QFile::encodeName(runtime + QStringLiteral("/bus")).constData(), &info) == 0
           && S_ISSOCK(info.st_mode);
}

} // namespace

struct AwakeGuard::Private {
    Display *dpy = nullptr;
    bool suspended = false;
    quint32 cookie = 0;
    bool inhibited = false;
};

AwakeGuard::AwakeGuard() : d(std::make_unique<Private>())
{
    d->dpy = XOpenDisplay(nullptr);
    int event = 0, error = 0;
    if (d->dpy && XScreenSaverQueryExtension(d->dpy, &event, &error)) {
        XScreenSaverSuspend(d->dpy, True);
        XSync(d->dpy, False);
        d->suspended = true;
    }

    if (!sessionBusExists())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = saverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Tavelo") << QStringLiteral("Casting the screen");
    // A session without the service answers at once; never wait long for one that hangs.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        d->cookie = reply.arguments().first().toUInt();
        d->inhibited = true;
    }
}

AwakeGuard::~AwakeGuard()
{
    if (d->inhibited) {
        QDBusMessage call = saverCall(QStringLiteral("UnInhibit"));
        call << d->cookie;
        QDBusConnection::sessionBus().call(call, QDBus::Block, 1000);
    }
    if (d->dpy) {
        if (d->suspended) {
            XScreenSaverSuspend(d->dpy, False);
            XSync(d->dpy, False);
        }
        XCloseDisplay(d->dpy);
    }
}

bool AwakeGuard::screenSaverSuspended() const
{
    return d->suspended;
}

bool AwakeGuard::idleInhibited() const
{
    return d->inhibited;
}

} // namespace plat::power
