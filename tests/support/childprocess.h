#pragma once

#include <QProcess>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace testenv {

// A QProcess whose program ends with the test: the kernel sends it SIGTERM
// when the test process dies, also when it is killed or aborts (a test
// function over its time limit), so no server a test started outlives it
// and keeps its display, sockets or files. Start it from the thread that
// lives as long as the program should (the test's own): the signal comes
// when the thread that started it ends.
class ChildProcess : public QProcess {
public:
    using QProcess::QProcess;

protected:
    // Runs in the child between fork and exec: async-signal-safe calls only.
    void setupChildProcess() override
    {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The test may have ended before the line above took effect.
        if (::getppid() != m_parent)
            ::_exit(127);
    }

private:
    const pid_t m_parent = ::getpid();
};

} // namespace testenv
