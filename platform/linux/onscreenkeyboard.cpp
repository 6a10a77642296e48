/*
 * Starts, detects and stops an on-screen keyboard program without keeping a handle to it. The
 * process table is searched by file name on each call, so a keyboard started by something else is
 * found and stopped too.
 */
#include "platform/onscreenkeyboard.h"

#include "platform/processes.h"
#include "platform/shell.h"

#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

#include <unistd.h>

namespace plat {

namespace {

// The processes of that name that run as this user: another user's
// keyboard is none of this program's business.
QList<qint64> ownProcesses(const QString &name, const QString &procRoot)
{
    QList<qint64> own;
    const qint64 uid = qint64(::geteuid());
    for (qint64 pid : findProcesses(name, procRoot)) {
        // A process that ended since the search reports -1, which matches no user.
        if (processEffectiveUid(pid, procRoot) == uid)
            own.append(pid);
    }
    return own;
}

} // namespace

OnScreenKeyboard::OnScreenKeyboard(const QString &program, const QString &procRoot)
    : m_program(program)
    , m_processName(QFileInfo(program).fileName())
    , m_procRoot(procRoot)
{
}

bool OnScreenKeyboard::isRunning() const
{
    return !m_processName.isEmpty() && !ownProcesses(m_processName, m_procRoot).isEmpty();
}

bool OnScreenKeyboard::start()
{
    // A bare name is searched for in PATH; a name with a slash is used as given.
    const QString path = m_program.contains(QLatin1Char('/')) ? m_program : QStandardPaths::findExecutable(m_program);
    if (!shell::isExecutableFile(path))
        return false;
    return shell::startProgram(path);
}

bool OnScreenKeyboard::stop()
{
    bool allGone = true;
    // terminateProcess() stands before the &&, so one failure does not spare the remaining
    // processes. Passing the name lets it refuse an identifier that has been reused meanwhile.
    for (qint64 pid : ownProcesses(m_processName, m_procRoot))
        allGone = terminateProcess(pid, 2000, m_processName) && allGone;
    return allGone;
}

} // namespace plat
