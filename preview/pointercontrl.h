#pragma once

#include "engine/iremoteinput.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

// The remote-input receiver of a cast of the whole desktop: a thread with
// an event loop of its own, started by the constructor and ended by the
// destructor. The casting session hands it the cursor sender (so a button
// held down on the receiver can pause the cursor stream) and its pause
// state (input that arrives while paused is dropped).
//
// This build keeps only the thread and the state the session drives; the
// receiver's input connection and the injection of its input are not part
// of it yet.
class pointercontrl : public QThread, public IRemoteInput {
    Q_OBJECT
public:
    explicit pointercontrl(const QString &ip, QObject *parent = nullptr);
    // Quits the thread's event loop and waits for the thread.
    ~pointercontrl() override;

    // The casting session's factory (desktop_rtsp::setRemoteInputFactory).
    static std::unique_ptr<IRemoteInput> create(const QString &ip);

    // The cursor sender, or null; called from the session's thread.
    void setDesktopMouse(desktop_mouse *mouse) override;
    void setPaused(bool paused) override;

    QString address() const { return m_ip; }
    desktop_mouse *desktopMouse();
    bool isPaused() const { return m_paused; }

protected:
    void run() override;

private:
    QString m_ip;
    QMutex m_mutex;
    desktop_mouse *m_mouse = nullptr;
    std::atomic<bool> m_paused{false};
};
