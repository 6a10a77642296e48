#include <QSocketNotifier>

#include "platform/windowlistwatch.h"

#include "platform/x11/xconnection.h"

namespace plat {

struct WindowListWatch::Private {
    std::unique_ptr<x11::Connection> connection;
    std::unique_ptr<QSocketNotifier> notifier;
    Atom clientList = 0;
};

WindowListWatch::WindowListWatch(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    auto connection = std::make_unique<x11::Connection>();
    if (!connection->isOpen())
        return;
    Display *dpy = connection->display();
    d->clientList = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    XSelectInput(dpy, connection->root(), PropertyChangeMask | SubstructureNotifyMask);
    XFlush(dpy);
    d->notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    connect(d->notifier.get(), &QSocketNotifier::activated, this, &WindowListWatch::readEvents);
    d->connection = std::move(connection);
}

WindowListWatch::~WindowListWatch() = default;

bool WindowListWatch::isWatching() const
{
    return d->connection != nullptr;
}

void WindowListWatch::readEvents()
{
    if (!d->connection)
        return;
    Display *dpy = d->connection->display();
    bool listChanged = false;
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        switch (event.type) {
        case PropertyNotify:
            listChanged = listChanged || event.xproperty.atom == d->clientList;
            break;
        case MapNotify:
        case UnmapNotify:
        case DestroyNotify:
            listChanged = true;
            break;
        default:
            break;
        }
    }
    if (listChanged)
        emit changed();
}

} // namespace plat
