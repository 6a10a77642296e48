#include "platform/termination.h"

#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace plat::termination {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
bool g_installed = false;

// Async-signal-safe: one write and three sigaction calls. The signal number
// fits a byte; a full pipe (dozens of signals nobody read) drops the byte,
// and the ones already waiting do the job.
void onSignal(int sig)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    ssize_t n;
    do {
        n = ::write(g_pipe[1], &byte, 1);
    } while (n < 0 && errno == EINTR);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : kSignals)
        ::sigaction(s, &dfl, nullptr);
    errno = savedErrno;
}

} // namespace

bool install()
{
    if (g_installed)
        return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("plat::termination: no pipe (errno %d)", errno);
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals)
        sigaddset(&action.sa_mask, s);
    // Interrupted system calls carry on; the event loop sees the pipe.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) {
        if (::sigaction(s, &action, nullptr) != 0) {
            qWarning("plat::termination: no handler for signal %d (errno %d)", s, errno);
            return false;
        }
    }
    g_installed = true;
    return true;
}

int fd()
{
    return g_installed ? g_pipe[0] : -1;
}

int take()
{
    if (!g_installed)
        return 0;
    unsigned char byte = 0;
    ssize_t n;
    do {
        n = ::read(g_pipe[0], &byte, 1);
    } while (n < 0 && errno == EINTR);
    return n == 1 ? int(byte) : 0;
}

} // namespace plat::termination
