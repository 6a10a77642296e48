/*
 * Runs openbox as a child process on a given X display and calls it ready once it has listed a
 * probe window. start() opens an X connection of its own for the probing and closes it again; only
 * the process outlives the call, held in m_process. A start that fails after the launch cleans up
 * through stop(), which the destructor calls too.
 */
#include "windowmanager.h"

#include "childprocess.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testenv {

namespace {

// Whether the window manager lists the window among its clients.
bool managed(Display *dpy, Window window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    // Reads up to 65536 window ids from the root window. A missing property still gives Success,
    // with type None, so the type and format are checked too.
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_CLIENT_LIST", False), 0, 1 << 16,
                           False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && data && type == XA_WINDOW && format == 32) {
        // Xlib hands out format-32 items as C longs, 8 bytes each on 64-bit Linux, so the data
        // must not be read as 32-bit integers.
        const long *ids = reinterpret_cast<const long *>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            found = static_cast<Window>(ids[i]) == window;
    }
    if (data)
        XFree(data);
    return found;
}

} // namespace

// Defined here because the header only forward-declares QProcess, and unique_ptr needs the full
// type to delete it.
PrivateWindowManager::PrivateWindowManager() = default;

PrivateWindowManager::~PrivateWindowManager()
{
    stop();
}

bool PrivateWindowManager::start(const QString &display, QString *whyNot)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("openbox is not installed (package openbox, tools/install-deps); skipped");
        return false;
    }
    Display *dpy = XOpenDisplay(display.toLocal8Bit().constData());
    if (!dpy) {
        if (whyNot)
            *whyNot = QStringLiteral("cannot open display ") + display;
        return false;
    }
    m_process = std::make_unique<ChildProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->start(program, {QStringLiteral("--sm-disable")});
    // When the launch fails, ready is false: the loop below is skipped, but the probe and the
    // connection are still released.
    bool ready = m_process->waitForStarted(10000);

    // openbox takes the screen first and finishes starting after that; a
    // window mapped in between can be passed over. So a probe window is
    // mapped again until openbox lists it.
    const Window probe = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 20, 20, 0, 0, 0);
    XMapWindow(dpy, probe);
    XSync(dpy, False);
    QElapsedTimer clock;
    clock.start();
    while (ready && !managed(dpy, probe)) {
        // Gives up after 20 s, or at once when openbox has exited.
        if (clock.elapsed() > 20000 || m_process->state() == QProcess::NotRunning) {
            ready = false;
            break;
        }
        m_process->waitForFinished(50); // a pause that ends early should openbox quit
        // Mapping a mapped window does nothing, so it is unmapped first to make the next map count
        // as new.
        XUnmapWindow(dpy, probe);
        XMapWindow(dpy, probe);
        XSync(dpy, False);
    }
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
    XCloseDisplay(dpy);
    if (!ready) {
        stop();
        if (whyNot)
            *whyNot = QStringLiteral("openbox did not come up on ") + display;
    }
    return ready;
}

void PrivateWindowManager::stop()
{
    if (!m_process)
        return;
    // Asks politely first and kills only after 10 s without an exit. With no process, or one that
    // has already ended, stop() is harmless, so it can be called repeatedly.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

} // namespace testenv
