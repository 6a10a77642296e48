#pragma once

namespace plat {

// The signals that ask a program to end (SIGTERM from kill or a logout,
// SIGINT from Ctrl+C in a terminal, SIGHUP when the terminal goes), turned
// into bytes on a pipe so that the program's event loop can leave in order
// instead of the signal ending it on the spot. After the first of them the
// three signals are back to their default action, so that a second one ends
// a program whose orderly exit hangs.
namespace termination {

// Installs the handlers; once per process, later calls only tell whether it
// worked. False when the pipe or a handler could not be made (the signals
// then keep their default action).
bool install();

// The pipe's read end (non-blocking, closed on exec), readable while a
// signal waits; -1 before install() succeeded.
int fd();

// Takes the next waiting signal's number off the pipe; 0 when none waits.
int take();

} // namespace termination
} // namespace plat
