#pragma once

#include <QApplication>
#include <QByteArray>

class SingleApplicationPrivate;

// The program's application object. Besides being a QApplication it lets the
// program's processes find each other: the first one becomes the primary and
// runs a local server, later ones become secondaries (or, where secondaries
// are not allowed, hand over and exit) and can send the primary a message.
// The primary reports each message with receivedMessage().
//
// The shared state lives in the per-user instance folder (plat::instanceDir):
// the 8-byte instance block "<name>.blk" (primary flag, secondary count),
// guarded by an flock on the same file, and the local socket "<name>". Who
// is primary is decided by an exclusive flock on "<name>.primary", which the
// kernel drops when the primary dies, so a crashed primary never keeps the
// role: the next start becomes primary.
class SingleApplication : public QApplication {
    Q_OBJECT
public:
    enum Mode {
        User = 1,                  // the local server admits only this user
        SecondaryNotification = 4, // a secondary announces itself at start-up
    };
    Q_DECLARE_FLAGS(Options, Mode)

    // Builds the application and decides the role. Without allowSecondary a
    // later process hands over to the primary and ends with exit code 0
    // inside this constructor.
    SingleApplication(int &argc, char *argv[], bool allowSecondary = false, Options options = User,
                      int timeout = 100);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    // The number drawn from the instance block; 0 in the primary.
    quint32 instanceNumber() const;

    // Sends message to the primary; returns whether the bytes were handed to
    // the connection. Only a secondary can send. The primary answers a
    // greeting it takes; a connection it closes unanswered (busy with other
    // connections, or the greeting came late) is made again, for a few
    // seconds in all. With no answer by then, the message stays in the open
    // connection for the primary to find.
    bool sendMessage(const QByteArray &message, int timeout = 100);

signals:
    void instanceStarted();
    void receivedMessage(quint32 instanceId, QByteArray message);

private:
    friend class SingleApplicationPrivate;
    SingleApplicationPrivate *d_ptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)
