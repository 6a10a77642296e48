#pragma once

#include <QObject>

#include <memory>

namespace plat {

// Tells when top-level windows may have come or gone: the window manager's
// client list (_NET_CLIENT_LIST) changed, or, without one, a child of the
// root window was mapped, unmapped or destroyed. Watches on a connection of
// its own, read on the thread that created the object, through its event
// loop; several changes at once give one signal.
class WindowListWatch : public QObject {
    Q_OBJECT
public:
    explicit WindowListWatch(QObject *parent = nullptr);
    ~WindowListWatch() override;

    // False without an X server.
    bool isWatching() const;

signals:
    void changed();

private:
    void readEvents();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace plat
