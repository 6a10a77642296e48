#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Ends the program the way the close button does when SIGTERM, SIGINT or
// SIGHUP asks it to: the signal handlers (platform/termination.h) go in
// early in main, this object once the main window exists, and a signal that
// came meanwhile is acted on as soon as the event loop runs. Only the first
// signal calls the exit; the handlers are back to the default action by
// then, so a second signal ends a program whose orderly exit hangs.
class ExitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit ExitOnSignal(std::function<void()> exit, QObject *parent = nullptr);
    ~ExitOnSignal() override;

    // False when the handlers are not installed (the signals then end the
    // program at once, as they would without this object).
    bool isActive() const { return m_notifier != nullptr; }

private:
    void onSignalWaiting();

    std::function<void()> m_exit;
    QSocketNotifier *m_notifier = nullptr;
    bool m_exiting = false;
};
