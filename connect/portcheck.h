#pragma once

#include "connect/cmdport.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Receiver programs of the same product family running on this computer:
// they hold the ports the client's own mirror receiver needs. All of this
// reads /proc and never starts another program.

// True when nothing listens on the TCP port, or only the process pid does.
// A listener whose owner cannot be read counts as busy.
bool isPortFree(int port, qint64 pid);

// Ends the first process (lowest identifier) whose executable file name is
// exactly name, never this process, and waits up to 2000 ms for it to go.
// One process per call.
void killProcessByName(const QString &name);

// The executable names of the sibling receiver programs, in the order in
// which they are stopped: "receiverPrograms/names" of "<data folder>/settings.ini",
// by default the Windows names and the same names without ".exe".
QStringList receiverProgramNames();

// The local stop request to a receiver program: the 19 bytes
// {"stopRunning":"N"} to 127.0.0.1 on the command port, no reply read.
// Blocking (up to connectWaitMs to connect); for one-shot threads.
void sendStopRunningRequest(quint16 port = cmdport::kPort, int connectWaitMs = 2000);
