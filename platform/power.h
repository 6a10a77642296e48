#pragma once

#include <QtGlobal>

#include <memory>

namespace plat::power {

// Keeps the display awake (no screen saver, no blanking, no idle sleep) for
// as long as the object lives: the X screen saver is suspended through a
// connection of the guard's own (the server lifts the suspension when that
// connection closes, so a crash cannot leave it behind), and, when a session
// bus exists, org.freedesktop.ScreenSaver is asked to inhibit idleness (the
// guard never starts a bus of its own). Both are best effort. Create and
// destroy it on the same thread.
class AwakeGuard {
public:
    AwakeGuard();
    ~AwakeGuard();
    AwakeGuard(const AwakeGuard &) = delete;
    AwakeGuard &operator=(const AwakeGuard &) = delete;

    bool screenSaverSuspended() const;
    bool idleInhibited() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat::power
