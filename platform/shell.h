#pragma once

#include <QString>

// Handing a local file or folder to the desktop (the user's file handlers
// and file manager). Nothing here runs a shell: paths travel as URLs or as
// single arguments.
namespace plat::shell {

// What actually hands paths to the desktop. Tests install their own so that
// nothing is ever launched while they run.
class Launcher {
public:
    virtual ~Launcher() = default;
    virtual bool openLocalFile(const QString &path) = 0;
    virtual bool revealInFolder(const QString &path) = 0;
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

} // namespace plat::shell
