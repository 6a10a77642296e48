#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace testenv {

// An X server process of a test's own (Xvfb or Xorg) on a free display
// number. The number is given explicitly so the server takes
// /tmp/.X<n>-lock: two servers never share a number, and no server takes
// over the socket file of one that runs in another network namespace (which
// -displayfd alone would allow). Stopped by its process id.
class XServerProcess {
public:
    XServerProcess();
    ~XServerProcess();
    XServerProcess(const XServerProcess &) = delete;
    XServerProcess &operator=(const XServerProcess &) = delete;

    // Starts program with ":<n>" followed by args, for the first free n from
    // firstDisplay on, and waits (at most 20 s) until it accepts clients.
    // Its output goes to outputFile. False with the reason otherwise.
    bool start(const QString &program, const QStringList &args, int firstDisplay, const QString &outputFile,
               QString *whyNot);
    void stop();
    bool isRunning() const;
    QString display() const; // ":N", empty when not running

private:
    std::unique_ptr<QProcess> m_process;
    QString m_display;
};

// A private Xvfb (1920 x 1080 x 24 with Composite), for tests that paint the
// whole screen or move the pointer and must not meet other tests' windows.
class PrivateXvfb {
public:
    PrivateXvfb();
    ~PrivateXvfb();
    // False with the reason (Xvfb missing or not starting).
    bool start(QString *whyNot);
    QString display() const { return m_server.display(); }

private:
    XServerProcess m_server;
    QString m_log;
};

} // namespace testenv
