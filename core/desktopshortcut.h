#pragma once

#include <QString>
#include <QStringList>

// The desktop shortcut that starts this program and makes it connect to one
// receiver and start sharing by itself: a freedesktop ".desktop" launcher in
// the user's desktop folder, owner-only. Only one exists at a time as far as
// the program knows: making one deletes the previous one. GUI thread.
//
// The launcher passes "<address> <mode word> Shortcut" (the words the
// command line reads). A receiver password never goes into the launcher or
// onto the command line, where every local user could read it: it is kept
// in an owner-only file of the data folder for that address, and a start
// with "Shortcut" and no "pin:" takes it from there.

// Makes the shortcut for the receiver (its name, address and the password
// the connection uses) and the share: mode is a command-line mode (2 the
// receiver's screen, 3 the extended screen, else the screen), overridden by
// the extended screen when extendScreen is set. The file is named after the
// receiver, made safe as a file name ("Vexora(1)" for "Vexora", the address
// for an empty or unusable name). True when the launcher was written.
bool createShortcutWithInfor(const QString &name, const QString &ip, const QString &password, int mode,
                             bool extendScreen);

// Writes a launcher at linkPath that starts program with arguments in
// workingDirectory, titled title, with the tool tip description and the
// program's icon.
bool createShellLink(const QString &program, const QStringList &arguments, const QString &workingDirectory,
                     const QString &title, const QString &description, const QString &linkPath);

// "/other/ShortcutPath" of "<data folder>/Vexora.ini": the last shortcut made.
QString readShortcutPath();
void writeShortcutPath(const QString &path);

// The password kept for the shortcut to this receiver address; empty when
// there is none.
QString readShortcutPassword(const QString &ip);
