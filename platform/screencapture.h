#pragma once

#include "platform/cursor.h"

#include <QRect>

#include <memory>

namespace plat {

class Wakeup;

// Copies one area of the desktop into a buffer of 32-bit pixels in the byte
// order blue, green, red, unused; rows top-down, stride = width x 4. It has
// its own X connection and is used on one thread only. With MIT-SHM the
// buffer is the segment the server writes into, so a grab allocates and
// copies nothing on this side; without it, XGetImage into a plain buffer.
class ScreenGrabber {
public:
    // area: relative to the primary monitor's top-left; fixed for the
    // grabber's life. The buffer exists (width x height x 4 bytes) even
    // when no X server can be reached; grab() then fails. With trackChanges
    // the server collects the screen's changes (XDamage) for waitForChange().
    explicit ScreenGrabber(const QRect &area, bool trackChanges = false);
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber &) = delete;
    ScreenGrabber &operator=(const ScreenGrabber &) = delete;

    bool isConnected() const;
    bool usesSharedMemory() const;
    QRect area() const;
    uchar *data();
    int byteCount() const;

    // Copies the area as the screen shows it now. False when the area is no
    // longer entirely on the screen or the server refused; the buffer then
    // keeps its previous content.
    bool grab();

    // Like grab(), but copies only the rows in which the screen changed
    // since the last grabChanges() (as the server's change tracking
    // reports them); every row the first time, after grab() or a failure,
    // and when changes are not tracked or MIT-SHM is not used. [*top,
    // *bottom) are the rows copied, empty when nothing changed. Only for
    // callers that never write into the buffer.
    bool grabChanges(int *top, int *bottom);

    // Waits at most timeoutMs for a change inside the area since the last
    // call (the first call counts from construction). Also returns true at
    // once when the screen configuration changed (see screenChanged()), and
    // always when changes are not tracked. With a wakeup, returns false as
    // soon as a wake is pending (the wake is left for the caller to take).
    bool waitForChange(int timeoutMs, const Wakeup *wakeup = nullptr);

    // True once the X screen's size or a monitor's position or mode changed
    // after the grabber was made.
    bool screenChanged();

    // The pointer through this grabber's connection; see plat::currentCursor.
    bool cursor(CursorImage *cursor);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
