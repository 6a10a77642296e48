#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Handing a local file or folder to the desktop (the user's file handlers
// and file manager) and starting programs. Nothing here runs a shell: paths
// travel as URLs or as single arguments.
namespace plat::shell {

// What actually hands paths to the desktop. Tests install their own so that
// nothing is ever launched while they run.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openLocalFile(const QString &path) = 0;
    virtual bool revealInFolder(const QString &path) = 0;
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

// Opens a local file with the desktop's handler for its type. True when the
// desktop accepted the request.
bool openLocalFile(const QString &path);

// Shows the folder that holds a local file in the file manager. True when the
// desktop accepted the request.
bool revealInFolder(const QString &path);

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
