#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QObject;

// Handing a local file or folder to the desktop (the user's file handlers
// and file manager) and starting programs. Nothing here runs a shell: paths
// travel as single arguments.
namespace plat::shell {

// How handing a path to the desktop ended, reported once. opened: the
// desktop's opener (xdg-open) took it: it ended successfully, or still runs
// a few seconds later (it waits for some of the programs it starts).
// detail: what the opener said last, or why it did not run, for the log.
using Outcome = std::function<void(bool opened, const QString &detail)>;

// What actually hands paths to the desktop. Tests install their own so that
// nothing is ever launched while they run.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openLocalFile(const QString &path) = 0;
    virtual bool revealInFolder(const QString &path) = 0;
    // The same, telling later how it ended. A launcher that knows at once
    // (the default: the answer of the two above) reports before returning.
    virtual void openLocalFileThen(const QString &path, Outcome done) { done(openLocalFile(path), QString()); }
    virtual void revealInFolderThen(const QString &path, Outcome done) { done(revealInFolder(path), QString()); }
    // Starts a program; a launcher that does not start programs refuses.
    virtual bool startProgram(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                              qint64 *pid)
    {
        return false;
    }
};

// Replaces the launcher used by the functions below and returns the previous
// one (nullptr when the desktop launcher was in use). Passing nullptr restores
// the desktop launcher. The caller keeps ownership and must restore the old
// launcher before its own goes away.
Launcher *setLauncher(Launcher *launcher);

// Opens a local file (or a folder, in the file manager) with the desktop's
// handler for its type. True when the opener started; whether it found a
// handler is known only later (below). What the opener prints never reaches
// the terminal.
bool openLocalFile(const QString &path);

// Shows the folder that holds a local file (or the folder itself) in the file
// manager. True when the opener started.
bool revealInFolder(const QString &path);

// The same two, reporting how they ended through done, on the calling
// thread (which runs an event loop), and only while context still exists.
void openLocalFile(const QString &path, QObject *context, Outcome done);
void revealInFolder(const QString &path, QObject *context, Outcome done);

// Starts a program detached from this one (it outlives it), with its
// arguments handed over one by one, never through a shell. A program name
// without a folder is looked up in PATH. True when it started; its process
// id goes to *pid.
bool startProgram(const QString &program, const QStringList &arguments = QStringList(),
                  const QString &workingDirectory = QString(), qint64 *pid = nullptr);

// True when path names an existing regular file (after symbolic links) that
// this user may execute.
bool isExecutableFile(const QString &path);

} // namespace plat::shell
