#pragma once

#include <QByteArrayList>
#include <QString>

namespace testenv {

// Gives the calling thread a mount namespace of its own with a fresh sysfs
// on /sys and an empty tmpfs on /run/netns, and returns it to the original
// namespace at the end.
//
// A sysfs instance shows the network devices of the namespace that mounted
// it, so the /sys the test inherits lists the host's interfaces, not the
// veth ends made here; a sysfs mounted from inside the test's network
// namespace lists exactly those. Reading the same /sys tree the program
// reads keeps the real path under test, where netlink or ioctl stand-ins
// would test something else. The mount namespace is per thread (the test
// thread and the "ip" processes it starts), so nothing else in the process
// or on the machine sees these mounts. The tmpfs keeps a named network
// namespace's file private too: if the test dies, the namespace goes with
// the mount namespace instead of lingering in the host's /run/netns.
//
// Nothing mounted here reaches another namespace, also where the test runs
// in a build root entered with chroot, and the thread leaves in the root
// and working folder it came in with (a thread that cannot get back stops
// the program). A thread that started another one meanwhile cannot go back
// to its old namespace (they share root and folder): it stays in the
// private one, and what was mounted here is taken away. Where the namespace
// cannot be set up, error() says why.
class PrivateMounts {
public:
    PrivateMounts();
    ~PrivateMounts();
    PrivateMounts(const PrivateMounts &) = delete;
    PrivateMounts &operator=(const PrivateMounts &) = delete;

    // Empty when the namespace and its mounts are in place.
    QString error() const { return m_error; }

    // Mounts the folder source over target (both existing folders), in this
    // namespace only; empty on success, else the failure.
    QString bindOver(const QString &source, const QString &target);

private:
    QString enter();

    int m_savedNs = -1;
    int m_savedRoot = -1;
    int m_savedCwd = -1;
    bool m_entered = false;
    QByteArrayList m_mounts; // what was mounted here, in order
    QString m_error;
};

} // namespace testenv
