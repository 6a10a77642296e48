#pragma once

#include "platform/instance.h"

// Lets one process of the user at a time through the start-up from building
// the application object to taking the start-up block. Without it two
// programs started at the same moment could split the roles: one would run
// the message server, the other hold the start-up block, and every later
// start would send its message to nobody. The lock is an flock, so a process
// that dies holding it lets the others through; a process that hangs holds
// the others up for at most five seconds.
class StartupGuard {
public:
    StartupGuard();
    ~StartupGuard();
    StartupGuard(const StartupGuard &) = delete;
    StartupGuard &operator=(const StartupGuard &) = delete;

    void release();

private:
    plat::LockFile m_lock;
};
