/*
 * Turns a waiting termination signal into one call of the exit function. A socket notifier watches
 * the descriptor from platform/termination.h, so the exit runs from the event loop and not inside
 * a signal handler.
 */
#include "app/exitonsignal.h"

#include "core/logger.h"
#include "platform/termination.h"

#include <QSocketNotifier>

#include <cstring>

ExitOnSignal::ExitOnSignal(std::function<void()> exit, QObject *parent) : QObject(parent), m_exit(std::move(exit))
{
    const int fd = plat::termination::fd();
    if (fd < 0) {
        LOG_WARN() << "ExitOnSignal" << "no signal handlers: a signal ends the program at once";
        return;
    }
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ExitOnSignal::onSignalWaiting);
}

ExitOnSignal::~ExitOnSignal() = default;

void ExitOnSignal::onSignalWaiting()
{
    const int sig = plat::termination::take();
    if (sig == 0 || m_exiting)
        return;
    // Set before the call, so that a signal noticed while the exit is still running does not start
    // it again.
    m_exiting = true;
    LOG_INFO() << "ExitOnSignal" << "signal" << sig << ::strsignal(sig) << "- leaving as by the close button";
    m_exit();
}
