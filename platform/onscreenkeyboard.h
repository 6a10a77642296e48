#pragma once

#include <QString>

namespace plat {

// The desktop's on-screen keyboard program (Debian's "onboard" unless told
// otherwise), found among this user's processes by its executable name.
class OnScreenKeyboard {
public:
    // program: a program name looked up in PATH, or a path; its file name is
    // the process name looked for.
    explicit OnScreenKeyboard(const QString &program = QStringLiteral("onboard"),
                              const QString &procRoot = QStringLiteral("/proc"));

    QString processName() const { return m_processName; }

    // True while a process of that name owned by this user runs.
    bool isRunning() const;
    // Starts the program detached, without a shell (through the shell
    // layer's launcher); false when it is not installed or did not start.
    bool start();
    // Ends every process of that name owned by this user; true when none is
    // left running.
    bool stop();

private:
    QString m_program;
    QString m_processName;
    QString m_procRoot;
};

} // namespace plat
