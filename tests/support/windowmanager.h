#pragma once

#include <QString>

#include <memory>

class QProcess;

namespace testenv {

// openbox on an X server of the test's own (PrivateXvfb), for tests that
// need what a window manager does: the EWMH stacking list, WM_STATE,
// minimising, keep-above. Stopped by its process id.
class PrivateWindowManager {
public:
    PrivateWindowManager();
    ~PrivateWindowManager();
    PrivateWindowManager(const PrivateWindowManager &) = delete;
    PrivateWindowManager &operator=(const PrivateWindowManager &) = delete;

    // Starts openbox on the display (":N") and waits until it manages new
    // windows. False with the reason (openbox missing or not coming up).
    bool start(const QString &display, QString *whyNot);
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace testenv

// Starts a PrivateWindowManager on the display of a private X server
// fixture; skips the calling test function with the reason when it cannot run.
#define START_PRIVATE_WINDOW_MANAGER(manager, server) \
    do { \
        QString whyNot_; \
        if (!(manager).start((server).display(), &whyNot_)) \
            QSKIP(qPrintable(whyNot_)); \
    } while (0)
