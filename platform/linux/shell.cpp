#include "platform/shell.h"

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>
#include <utility>

namespace plat::shell {

namespace {

// An opener that still runs this long after its start has found a handler
// and waits for it (xdg-open does so for some desktops' handlers).
constexpr int kStillRunningMs = 5000;
// What is kept of the opener's output: its last words say why it failed.
constexpr int kOutputTail = 4096;

// One run of the desktop's opener, xdg-open, on one path, given as one
// argument. Its output (without a handler, a line for every browser it
// tried) is kept here, never left to reach the terminal. It reports once:
// when it ends, or as opened when it still runs after kStillRunningMs. It
// deletes itself once the opener has ended.
class OpenerRun : public QObject {
public:
    explicit OpenerRun(Outcome done) : m_done(std::move(done))
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardInputFile(QProcess::nullDevice());
        connect(&m_process, &QProcess::readyRead, this, [this] { keep(m_process.readAll()); });
        connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [this](int code, QProcess::ExitStatus status) {
                    keep(m_process.readAll());
                    const bool ok = status == QProcess::NormalExit && code == 0;
                    report(ok, status == QProcess::NormalExit
                                   ? QStringLiteral("xdg-open exited with status %1: %2").arg(code).arg(lastLine())
                                   : QStringLiteral("xdg-open crashed: %1").arg(lastLine()));
                    deleteLater();
                });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return; // finished() follows
            report(false, QStringLiteral("xdg-open did not start: %1").arg(m_process.errorString()));
            deleteLater();
        });
        m_stillRunning.setSingleShot(true);
        connect(&m_stillRunning, &QTimer::timeout, this,
                [this] { report(true, QStringLiteral("xdg-open still runs after %1 ms").arg(kStillRunningMs)); });
    }

    // False (and nothing reported, the object gone) without xdg-open.
    static bool start(const QString &path, Outcome done)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (path.isEmpty() || program.isEmpty())
            return false;
        auto *run = new OpenerRun(std::move(done));
        run->m_process.start(program, {path});
        run->m_stillRunning.start(kStillRunningMs);
        return true;
    }

private:
    void keep(const QByteArray &bytes)
    {
        m_output += bytes;
        if (m_output.size() > kOutputTail)
            m_output.remove(0, m_output.size() - kOutputTail);
    }
    QString lastLine() const
    {
        const QList<QByteArray> lines = m_output.trimmed().split('\n');
        return QString::fromLocal8Bit(lines.last().trimmed().left(300));
    }
    void report(bool opened, const QString &detail)
    {
        m_stillRunning.stop();
        if (!m_done)
            return;
        const Outcome done = std::exchange(m_done, Outcome());
        done(opened, detail);
    }

    QProcess m_process;
    QTimer m_stillRunning;
    QByteArray m_output;
    Outcome m_done;
};

QString folderOf(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void noOutcome(bool, const QString &) {}

class DesktopLauncher final : public Launcher {
public:
    bool openLocalFile(const QString &path) override
    {
        return !path.isEmpty() && OpenerRun::start(QFileInfo(path).absoluteFilePath(), noOutcome);
    }

    bool revealInFolder(const QString &path) override
    {
        return !path.isEmpty() && OpenerRun::start(folderOf(path), noOutcome);
    }

    void openLocalFileThen(const QString &path, Outcome done) override
    {
        startOrTell(path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath(), std::move(done));
    }

    void revealInFolderThen(const QString &path, Outcome done) override
    {
        startOrTell(path.isEmpty() ? QString() : folderOf(path), std::move(done));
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

private:
    static void startOrTell(const QString &path, Outcome done)
    {
        if (OpenerRun::start(path, done))
            return;
        // Told later all the same: the caller's outcome never runs inside
        // its own call here.
        const QString why = path.isEmpty() ? QStringLiteral("no path") : QStringLiteral("xdg-open is not installed");
        QTimer::singleShot(0, [done = std::move(done), why] { done(false, why); });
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

namespace {

// The outcome reaches done only while context lives.
Outcome guarded(QObject *context, Outcome done)
{
    return [context = QPointer<QObject>(context), done = std::move(done)](bool opened, const QString &detail) {
        if (context)
            done(opened, detail);
    };
}

} // namespace

void openLocalFile(const QString &path, QObject *context, Outcome done)
{
    current().openLocalFileThen(path, guarded(context, std::move(done)));
}

void revealInFolder(const QString &path, QObject *context, Outcome done)
{
    current().revealInFolderThen(path, guarded(context, std::move(done)));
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
