#pragma once

#include <QProcess>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

namespace testenv {

// A veth pair made by a test inside its own network namespace. The local end
// gets an address; the peer end either stays here without an address (so
// that any other address of its network is silent: ARP gets no answer and a
// connection attempt hangs) or moves into a second network namespace of its
// own, held by a child process, where it gets the peer address (a second
// computer on the same network). Names must start with "tv" (see
// inPrivateNetwork). Everything is removed with the object.
class VethPair {
public:
    // localCidr such as "10.77.0.1/24"; peerCidr empty keeps the peer end here.
    VethPair(const QString &localName, const QString &localCidr, const QString &peerName,
             const QString &peerCidr = QString());
    ~VethPair();

    bool isValid() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // Runs a program inside the peer's namespace and waits for it; returns
    // its exit code (-1 when it could not run) and its merged output.
    int runInPeer(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
                  int timeoutMs = 15000);

    // Runs "ip" with the arguments here; empty on success, else the failure.
    static QString ip(const QStringList &arguments);

private:
    QString m_localName;
    QScopedPointer<QProcess> m_holder; // keeps the peer namespace alive
    QString m_error;
};

} // namespace testenv
