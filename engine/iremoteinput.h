#pragma once

#include <QString>

#include <functional>
#include <memory>

class desktop_mouse;

// The remote-input receiver as a casting session sees it: the part of the
// client that applies the receiver's mouse, keyboard and touch input while
// the whole desktop is cast. It lives above the engine (with the previews);
// the session gets one from the factory its owner handed it, so the engine
// never names the class.
//
// The session makes one when it starts casting the whole desktop and hands
// it the cursor sender (a button held down on the receiver pauses the
// cursor stream), passes its pause and resume on, takes the cursor sender
// back before that sender stops, and deletes the receiver; the destructor
// ends the receiver's thread and waits for it. Every call comes from the
// session's thread.
class IRemoteInput {
public:
    virtual ~IRemoteInput() = default;

    // The cursor sender, or null.
    virtual void setDesktopMouse(desktop_mouse *mouse) = 0;
    // Input that arrives while paused is dropped.
    virtual void setPaused(bool paused) = 0;
};

// Makes the remote-input receiver for the receiver at ip (which it starts).
using RemoteInputFactory = std::function<std::unique_ptr<IRemoteInput>(const QString &ip)>;
