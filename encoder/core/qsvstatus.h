#pragma once

#include <QByteArray>

// The text for a Quick Sync (Media SDK) status: what went wrong, with the
// source file and line of the check that saw it.
QByteArray qsvStatusText(int status, const char *file, int line);

// Prints that text to the standard output.
void printStatus(int status, const char *file, int line);
