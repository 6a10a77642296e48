#pragma once

#include <QString>
#include <QStringList>

// Desktop links: freedesktop ".desktop" files of type Application, which
// desktops show as launchers and start without a shell (the Exec line is
// split into arguments by the desktop, never by a shell).
namespace plat::desktop {

struct DesktopEntry {
    QString name;             // Name, what the desktop shows
    QString comment;          // Comment, the tool tip; may be empty
    QString program;          // the program file, best an absolute path
    QStringList arguments;    // passed one by one, whatever they hold
    QString workingDirectory; // Path; may be empty
    QString icon;             // Icon: an icon name or an absolute path; may be empty
};

// The user's desktop folder (Qt's writable desktop location).
QString desktopFolder();

// One argument as the Exec key writes it: quoted in double quotes when it
// holds a reserved character (or is empty), with ", `, $ and \ escaped by a
// backslash inside the quotes and every % doubled. The Exec key's own
// string escapes (\\, \n, \t, \r) are applied by execLine(), not here.
QString quoteExecArgument(const QString &argument);

// The value of the Exec key for a program and its arguments, string
// escapes included.
QString execLine(const QString &program, const QStringList &arguments);

// A file name stem for a desktop entry made from a name that comes from
// outside (a receiver's name): no '/', no control characters, no leading
// '.' or '-', no leading or trailing blanks, at most maxBytes bytes of
// UTF-8 (a character is never cut in half). Empty when nothing usable is left.
QString safeFileStem(const QString &name, int maxBytes = 128);

// Writes the entry to path as a new file that is swapped in at once (a
// reader sees the old file or the new one, never half of one), owner-only
// with mode 0700: desktops start only launchers marked executable. Refuses
// (false, with the reason in *error) an entry without a name or a program,
// and any text with a control character other than tab, line feed and
// carriage return, which the file format cannot carry.
bool writeDesktopEntry(const QString &path, const DesktopEntry &entry, QString *error = nullptr);

} // namespace plat::desktop
