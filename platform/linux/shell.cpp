#include "platform/shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <atomic>

namespace plat::shell {

namespace {

// QDesktopServices hands the URL to xdg-open as one argument (no shell).
class DesktopLauncher final : public Launcher {
public:
    bool openLocalFile(const QString &path) override
    {
        if (path.isEmpty())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    }

    bool revealInFolder(const QString &path) override
    {
        if (path.isEmpty())
            return false;
        const QFileInfo info(path);
        const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }

    bool startProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                      qint64 *pid) override
    {
        if (program.isEmpty())
            return false;
        // startDetached execs the program itself (looked up in PATH when it
        // has no folder) with each argument as it is.
        return QProcess::startDetached(program, arguments, workingDirectory, pid);
    }
};

DesktopLauncher &desktopLauncher()
{
    static DesktopLauncher launcher;
    return launcher;
}

std::atomic<Launcher *> g_launcher{nullptr};

Launcher &current()
{
    Launcher *l = g_launcher.load();
    return l ? *l : desktopLauncher();
}

} // namespace

Launcher *setLauncher(Launcher *launcher)
{
    return g_launcher.exchange(launcher);
}

bool openLocalFile(const QString &path)
{
    return current().openLocalFile(path);
}

bool revealInFolder(const QString &path)
{
    return current().revealInFolder(path);
}

bool startProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory, qint64 *pid)
{
    return current().startProgram(program, arguments, workingDirectory, pid);
}

bool isExecutableFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

} // namespace plat::shell
