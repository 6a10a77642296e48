#pragma once

#include <QString>

// The start-up block that tells the program's first instance in a user's
// session from later starts. The block is an exclusive flock on
// "<instance folder>/<key>.lock", held from the first successful call until
// the process ends; the kernel releases it however the process ends, so a
// crash never locks the user out. Returns 0 when this process holds the
// block, -1 when another process holds it or it cannot be made.
int createSingleInstanceMemory(const QString &key);

// -1 when createSingleInstanceMemory fails for "com.vexora.pc", else 0.
int checkSingleInstance();
