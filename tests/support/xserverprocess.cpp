/*
 * Starts an X server on the first free display number and waits until that very process accepts
 * connections. Ownership is proved by the process id in the server's lock file, so a server of
 * someone else that grabs the same number meanwhile is not mistaken for ours. When that happens
 * the search moves on; other failures end it with a reason. PrivateXvfb puts fixed Xvfb arguments
 * and a log file on top.
 */
#include "xserverprocess.h"

#include "childprocess.h"

#include "platform/screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCoreApplication>
#include <QStandardPaths>

#include <X11/Xlib.h>

namespace testenv {

namespace {

// The process id in the lock file as plain digits. The server pads the number with blanks and a
// newline, so it is trimmed to compare equal to QByteArray::number(). Empty when there is no
// readable lock.
QByteArray lockOwner(int n)
{
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
    return lock.open(QIODevice::ReadOnly) ? lock.readAll().trimmed() : QByteArray();
}

QString tail(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(1500)) : QString();
}

} // namespace

XServerProcess::XServerProcess() = default;

XServerProcess::~XServerProcess()
{
    stop();
}

bool XServerProcess::start(const QString &program, const QStringList &args, int firstDisplay,
                           const QString &outputFile, QString *whyNot)
{
    // Tries up to 200 numbers, for example 300 to 499. A leftover lock or socket file also rules a
    // number out.
    for (int n = firstDisplay; n < firstDisplay + 200; ++n) {
        if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
            || QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        const QString name = QStringLiteral(":%1").arg(n);
        m_process = std::make_unique<ChildProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setStandardOutputFile(outputFile);
        m_process->start(program, QStringList{name} + args);
        // A program that cannot be launched would fail on every number, so the search ends here.
        if (!m_process->waitForStarted(5000)) {
            m_process.reset();
            if (whyNot)
                *whyNot = program + QStringLiteral(" did not start");
            return false;
        }
        const QByteArray pid = QByteArray::number(m_process->processId());
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000 && m_process->state() == QProcess::Running) {
            // The lock is checked before connecting, as a successful connection alone could come
            // from another server on this number.
            if (lockOwner(n) == pid) {
                if (Display *dpy = XOpenDisplay(name.toLatin1().constData())) {
                    XCloseDisplay(dpy);
                    m_display = name;
                    return true;
                }
            }
            // Serves as the pause between tries and returns early if the server exits.
            m_process->waitForFinished(50);
        }
        // Another server took this number first: try the next one.
        const QByteArray owner = lockOwner(n);
        // True only if the lock names another process. With no lock, or our own id in it, the
        // server failed for its own reasons and another number would not help.
        const bool taken = !owner.isEmpty() && owner != pid;
        stop();
        if (!taken) {
            if (whyNot)
                *whyNot = program + QStringLiteral(" did not come up. Output:\n") + tail(outputFile);
            return false;
        }
    }
    if (whyNot)
        *whyNot = QStringLiteral("no free display number");
    return false;
}

void XServerProcess::stop()
{
    if (!m_process)
        return;
    // The platform layer's connection of this thread may be to this server.
    // It closes now, while the server still answers: left to the thread's
    // end (the program's exit, for the test's own thread), Xlib would find
    // the server gone and end the program with status 1.
    plat::closeThreadConnection();
    // Gives the server 10 s to exit by itself, which lets it remove its lock and socket, then
    // kills it.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
    m_display.clear();
}

bool XServerProcess::isRunning() const
{
    // Asks the process itself, so a server that exited on its own counts as not running even
    // before stop().
    return m_process && m_process->state() == QProcess::Running;
}

QString XServerProcess::display() const
{
    return m_display;
}

PrivateXvfb::PrivateXvfb()
{
    // The process id in the name keeps test programs that run at the same time out of each other's
    // logs.
    m_log = QDir::tempPath() + QStringLiteral("/tavelo-xvfb-%1.log").arg(QCoreApplication::applicationPid());
}

PrivateXvfb::~PrivateXvfb()
{
    // Stopped explicitly because m_server's own destructor runs only after this body, when the log
    // would already be removed.
    m_server.stop();
    QFile::remove(m_log);
}

bool PrivateXvfb::start(QString *whyNot)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("Xvfb is not installed (package xvfb); skipped");
        return false;
    }
    // Starts at 300, beyond the 100 to 299 that XorgDummy searches. Without -noreset the server
    // would reset as soon as its last client left, which the connection test in
    // XServerProcess::start() may already be.
    return m_server.start(xvfb,
                          {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                           QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset"),
                           QStringLiteral("+extension"), QStringLiteral("Composite")},
                          300, m_log, whyNot);
}

} // namespace testenv
