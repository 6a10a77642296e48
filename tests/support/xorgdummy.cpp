/*
 * Runs Xorg with the dummy video driver from a configuration written into a temporary folder, and
 * arranges its outputs by calling the xrandr program. start() checks what the machine offers,
 * writes the configuration, launches the server through XServerProcess and then sets DUMMY0 up.
 * The output setters all end in xrandr(), which needs the display name of a started server. The
 * server's log stays in the temporary folder until the object is destroyed, so it can still be
 * read after stop().
 */
#include "xorgdummy.h"

#include "xserverprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <unistd.h>

namespace testenv {

// Members are destroyed in reverse order, so the server goes before the folder that holds its
// configuration and log.
struct XorgDummy::Private {
    Options options;
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/tavelo-xorg.XXXXXX")};
    XServerProcess server;

    // The last 1500 bytes of the log, enough for the closing error messages; empty when Xorg never
    // wrote one.
    QString tailOfLog() const
    {
        QFile log(dir.filePath(QStringLiteral("Xorg.log")));
        if (!log.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray all = log.readAll();
        return QString::fromLocal8Bit(all.right(1500));
    }
};

XorgDummy::XorgDummy()
    : XorgDummy(Options())
{
}

XorgDummy::XorgDummy(const Options &options)
    : d(std::make_unique<Private>())
{
    d->options = options;
}

XorgDummy::~XorgDummy()
{
    stop();
}

bool XorgDummy::start(QString *whyNot)
{
    // Stores the reason if the caller wants one and returns false, so each check below can end
    // with a single return.
    auto fail = [whyNot](const QString &why) {
        if (whyNot)
            *whyNot = why;
        return false;
    };
    // The requirements are checked before anything is launched, so a machine that lacks one gets a
    // precise reason instead of a startup timeout.
    if (geteuid() != 0)
        return fail(QStringLiteral("Xorg with the dummy driver needs root; skipped"));
    const QString xorg = QStandardPaths::findExecutable(QStringLiteral("Xorg"));
    if (xorg.isEmpty())
        return fail(QStringLiteral("Xorg is not installed (xserver-xorg-core); skipped"));
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/xorg/modules/drivers/dummy_drv.so")))
        return fail(QStringLiteral("the dummy video driver is not installed (xserver-xorg-video-dummy); skipped"));
    // start() itself depends on xrandr to set up DUMMY0, so it is required here and not just in
    // later calls.
    if (QStandardPaths::findExecutable(QStringLiteral("xrandr")).isEmpty())
        return fail(QStringLiteral("xrandr is not installed (x11-xserver-utils); skipped"));
    if (!d->dir.isValid())
        return fail(QStringLiteral("no temporary folder for Xorg"));

    const QSize max = d->options.maxScreen;
    // Four bytes per pixel, in KiB, plus 16 MiB to spare. The default 5760 x 2160 gives 48600 +
    // 16384 = 64984. The product is computed in 64 bits so that a large screen cannot overflow
    // int.
    const qint64 videoRamKb = qint64(max.width()) * max.height() * 4 / 1024 + 16384;
    // Virtual sets the largest size the screen can grow to. The wide sync ranges let through the
    // modes that setOutputs() makes: 1920x1080 there has 1110 lines at 60 Hz, or 66.6 kHz
    // horizontally. Automatic devices are off so that the server does not take over the machine's
    // own keyboard, mouse or graphics cards.
    const QString config = QStringLiteral(
        "Section \"ServerFlags\"\n"
        "    Option \"AutoAddDevices\" \"false\"\n"
        "    Option \"AutoAddGPU\" \"false\"\n"
        "    Option \"DontVTSwitch\" \"true\"\n"
        "EndSection\n"
        "Section \"Device\"\n"
        "    Identifier \"dummy\"\n"
        "    Driver \"dummy\"\n"
        "    VideoRam %1\n"
        "EndSection\n"
        "Section \"Monitor\"\n"
        "    Identifier \"monitor\"\n"
        "    HorizSync 5.0-1000.0\n"
        "    VertRefresh 5.0-200.0\n"
        "EndSection\n"
        "Section \"Screen\"\n"
        "    Identifier \"screen\"\n"
        "    Device \"dummy\"\n"
        "    Monitor \"monitor\"\n"
        "    DefaultDepth 24\n"
        "    SubSection \"Display\"\n"
        "        Depth 24\n"
        "        Virtual %2 %3\n"
        "    EndSubSection\n"
        "EndSection\n")
                               .arg(videoRamKb)
                               .arg(max.width())
                               .arg(max.height());
    QFile conf(d->dir.filePath(QStringLiteral("xorg.conf")));
    if (!conf.open(QIODevice::WriteOnly) || conf.write(config.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write xorg.conf"));
    // Closing flushes the text to disk before Xorg reads it.
    conf.close();
    // Left empty and passed as -configdir, so that no snippets from there add to the configuration
    // above.
    QDir(d->dir.path()).mkpath(QStringLiteral("conf.d"));

    // -noreset matters because every xrandr run is a client that connects and leaves; a reset
    // after the last one would lose the layout. Display numbers are tried from 100 on.
    if (!d->server.start(xorg,
                         {QStringLiteral("-config"), conf.fileName(), QStringLiteral("-configdir"),
                          d->dir.filePath(QStringLiteral("conf.d")), QStringLiteral("-logfile"),
                          d->dir.filePath(QStringLiteral("Xorg.log")), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-novtswitch"),
                          QStringLiteral("-sharevts")},
                         100, d->dir.filePath(QStringLiteral("Xorg.out")), whyNot)) {
        // XServerProcess has already put its own reason into whyNot and stopped the process; the
        // text is wrapped here with the end of the log.
        if (whyNot)
            *whyNot = QStringLiteral("Xorg with the dummy driver did not come up; skipped. ") + *whyNot
                + QStringLiteral("\nLog:\n") + d->tailOfLog();
        return false;
    }
    // The server is already running at this point, so a failure here has to stop it before
    // returning.
    if (!setOutput(QStringLiteral("DUMMY0"), d->options.primaryMode, QPoint(0, 0))
        || !setPrimary(QStringLiteral("DUMMY0"))) {
        stop();
        return fail(QStringLiteral("xrandr could not set DUMMY0 up"));
    }
    return true;
}

void XorgDummy::stop()
{
    d->server.stop();
}

bool XorgDummy::isRunning() const
{
    return d->server.isRunning();
}

QString XorgDummy::display() const
{
    return d->server.display();
}

QString XorgDummy::logPath() const
{
    return d->dir.filePath(QStringLiteral("Xorg.log"));
}

bool XorgDummy::xrandr(const QStringList &args, QString *output) const
{
    // The display name is empty before a successful start and after stop(); without this check
    // xrandr would get an empty display argument.
    if (display().isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xrandr"), QStringList{QStringLiteral("-display"), display()} + args);
    // Waits at most 15 s. If xrandr hangs, done is false, and the destructor of p kills it on
    // return.
    const bool done = p.waitForFinished(15000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool XorgDummy::setOutput(const QString &output, const QSize &mode, const QPoint &pos) const
{
    return setOutputs({OutputMode{output, mode, pos}});
}

bool XorgDummy::setOutputs(const QList<OutputMode> &outputs) const
{
    QStringList args;
    for (const OutputMode &o : outputs) {
        // Simple timings at 60 Hz that the dummy driver accepts for any size.
        const int w = o.mode.width(), h = o.mode.height();
        // Fixed blanking of 160 pixels and 30 lines. For 1920x1080 the totals are 2080 and 1110,
        // so the clock is 2080 * 1110 * 60 / 1e6 = 138.53 MHz, with sync from 1968 to 2000 and
        // from 1083 to 1088. The mode is called tv1920x1080, so the same size always leads to the
        // same mode name.
        const int htotal = w + 160, vtotal = h + 30;
        const QString name = QStringLiteral("tv%1x%2").arg(w).arg(h);
        const QString clock = QString::number(double(htotal) * vtotal * 60 / 1e6, 'f', 2);
        // Both fail harmlessly when the mode already exists or is already added.
        xrandr({QStringLiteral("--newmode"), name, clock, QString::number(w), QString::number(w + 48),
                QString::number(w + 80), QString::number(htotal), QString::number(h), QString::number(h + 3),
                QString::number(h + 8), QString::number(vtotal)});
        xrandr({QStringLiteral("--addmode"), o.output, name});
        args << QStringLiteral("--output") << o.output << QStringLiteral("--mode") << name << QStringLiteral("--pos")
             << QStringLiteral("%1x%2").arg(o.pos.x()).arg(o.pos.y());
    }
    // All outputs go into one call, so xrandr works out the layout as a whole. Only this call
    // decides the result; the mode commands above are not checked.
    return xrandr(args);
}

bool XorgDummy::setOutputOff(const QString &output) const
{
    return xrandr({QStringLiteral("--output"), output, QStringLiteral("--off")});
}

bool XorgDummy::setPrimary(const QString &output) const
{
    return xrandr({QStringLiteral("--output"), output, QStringLiteral("--primary")});
}

} // namespace testenv
