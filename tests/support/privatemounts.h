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
// the program). In such a root "/" is no mount point, which programs that
// change the propagation of "/" in a namespace of their own refuse ("ip -n"
// and "ip netns exec" make it a slave): inside, the root is bound onto
// itself, so that "/" is one. A thread that started another one meanwhile
// cannot go back to its old namespace (they share root and folder): it
// stays in the private one, and what was mounted here is taken away. Where
// the namespace cannot be set up, error() says why.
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
    // Where the root was bound onto itself: the root and folder the thread
    // had in the private namespace before, and the bind.
    int m_plainRoot = -1;
    int m_plainCwd = -1;
    int m_boundRoot = -1;
    QByteArrayList m_mounts; // what was mounted here, in order
    QString m_error;
};

// Gives every mount of the calling thread's mount namespace the propagation
// type (MS_PRIVATE, MS_SHARED, MS_SLAVE), from the root of that namespace,
// also where the thread's "/" is no mount point (a build root entered with
// chroot; the thread returns into it). The thread must not share its root
// and folder with another (unshare(CLONE_NEWNS) first). Empty on success,
// else the failure.
QString setPropagationOfAllMounts(unsigned long type);

} // namespace testenv
