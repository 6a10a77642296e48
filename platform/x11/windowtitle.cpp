#include "platform/windowtitle.h"

#include "platform/x11/xconnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace plat {

namespace {

// The bytes of a text property of type `type`, or empty.
QByteArray textProperty(Display *dpy, Window window, Atom property, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    x11::ErrorTrap trap(dpy);
    const int status = XGetWindowProperty(dpy, window, property, 0, 1024, False, type, &actualType, &format, &count,
                                          &after, &data);
    QByteArray text;
    if (status == Success && !trap.failed(false) && data && actualType == type && format == 8)
        text = QByteArray(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return text;
}

} // namespace

QString windowTitle(WindowHandle window)
{
    x11::Connection *c = x11::threadConnection();
    if (!c || window == 0)
        return QString();
    Display *dpy = c->display();
    const QByteArray utf8 = textProperty(dpy, Window(window), XInternAtom(dpy, "_NET_WM_NAME", False),
                                         XInternAtom(dpy, "UTF8_STRING", False));
    if (!utf8.isEmpty())
        return QString::fromUtf8(utf8);
    // WM_NAME comes as Latin-1 (STRING), as UTF-8 from some toolkits, or as
    // COMPOUND_TEXT (what Xlib's own text functions store for other scripts).
    XTextProperty name{};
    {
        x11::ErrorTrap trap(dpy);
        if (!XGetWMName(dpy, Window(window), &name) || trap.failed(false) || !name.value) {
            if (name.value)
                XFree(name.value);
            return QString();
        }
    }
    QString title;
    if (name.format == 8 && name.encoding == XA_STRING) {
        title = QString::fromLatin1(reinterpret_cast<const char *>(name.value), int(name.nitems));
    } else if (name.format == 8 && name.encoding == XInternAtom(dpy, "UTF8_STRING", False)) {
        title = QString::fromUtf8(reinterpret_cast<const char *>(name.value), int(name.nitems));
    } else {
        char **list = nullptr;
        int count = 0;
        if (Xutf8TextPropertyToTextList(dpy, &name, &list, &count) >= Success && list) {
            if (count > 0 && list[0])
                title = QString::fromUtf8(list[0]);
            XFreeStringList(list);
        }
    }
    XFree(name.value);
    return title;
}

} // namespace plat
