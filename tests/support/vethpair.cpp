/*
 * Builds a veth pair by running the ip tool, with the peer end optionally in a second network
 * namespace that a waiting shell keeps open. The constructor does the whole setup and stops at the
 * first failure, leaving its text in m_error, so isValid() has to be checked before use.
 * runInPeer() enters the holder's namespace through its process id; the constructor itself uses it
 * to configure the peer end.
 */
#include "vethpair.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

namespace testenv {

namespace {

QString findTool(const QString &name)
{
    QString program = QStandardPaths::findExecutable(name);
    // PATH of an ordinary user may lack the sbin folders where network tools live. The result is
    // empty when neither search finds the program.
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    return program;
}

} // namespace

QString VethPair::ip(const QStringList &arguments)
{
    const QString program = findTool(QStringLiteral("ip"));
    if (program.isEmpty())
        return QStringLiteral("the ip program is missing");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return "ip " + arguments.join(' ') + ": " + QString::fromLocal8Bit(p.readAll()).trimmed();
    return QString();
}

VethPair::VethPair(const QString &localName, const QString &localCidr, const QString &peerName,
                   const QString &peerCidr)
    : m_localName(localName)
{
    // Any other name would make inPrivateNetwork() return false while the interface exists.
    if (!localName.startsWith(QLatin1String("tv")) || !peerName.startsWith(QLatin1String("tv"))) {
        m_error = QStringLiteral("veth names must start with \"tv\"");
        return;
    }
    QStringList add{"link", "add", localName, "type", "veth", "peer", "name", peerName};
    if (!peerCidr.isEmpty()) {
        // The child's new namespace holds the peer end for as long as the
        // child waits on its input, which ends with this process even if
        // the test dies.
        m_holder.reset(new QProcess);
        m_holder->start(findTool(QStringLiteral("unshare")), {"-n", "sh", "-c", "read line"});
        if (!m_holder->waitForStarted(30000)) {
            m_error = QStringLiteral("cannot start unshare");
            return;
        }
        // unshare runs the shell in its own place once the namespace exists;
        // on a busy machine that can take a while, and a peer end moved
        // before it would land in the test's own namespace.
        const QDeadlineTimer deadline(60000);
        for (;;) {
            // The process id survives the exec, and comm changes from "unshare" to "sh" at that
            // moment, so "sh" proves that the namespace exists.
            QFile comm(QStringLiteral("/proc/%1/comm").arg(m_holder->processId()));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "sh")
                break;
            if (deadline.hasExpired() || m_holder->state() != QProcess::Running) {
                m_error = QStringLiteral("the peer's network namespace did not come up");
                return;
            }
            QThread::msleep(20);
        }
        // These words end the peer part of the command, as in "peer name tv1 netns 4242", so the
        // peer end is created directly in the holder's namespace.
        add << "netns" << QString::number(m_holder->processId());
    }
    // Order matters: the interface must exist before it can take an address. Each step runs only
    // while m_error is still empty, which preserves the first failure.
    m_error = ip(add);
    if (m_error.isEmpty())
        m_error = ip({"addr", "add", localCidr, "dev", localName});
    if (m_error.isEmpty())
        m_error = ip({"link", "set", localName, "up"});
    if (!m_error.isEmpty())
        return;
    // A veth end has no carrier until its partner is up too, so the peer is raised even though it
    // gets no address.
    if (peerCidr.isEmpty()) {
        m_error = ip({"link", "set", peerName, "up"});
        return;
    }
    // A new network namespace starts with its loopback interface down.
    const QList<QStringList> peerSteps{
        {"ip", "link", "set", "lo", "up"},
        {"ip", "addr", "add", peerCidr, "dev", peerName},
        {"ip", "link", "set", peerName, "up"},
    };
    for (const QStringList &step : peerSteps) {
        QByteArray out;
        if (runInPeer(findTool(step.first()), step.mid(1), &out) != 0) {
            m_error = step.join(' ') + " in the peer namespace: " + QString::fromLocal8Bit(out).trimmed();
            return;
        }
    }
}

VethPair::~VethPair()
{
    // Deleting one end removes the other as well, even across namespaces. The result is ignored
    // because setup may have failed before the link existed.
    ip({"link", "del", m_localName});
    if (m_holder) {
        m_holder->kill();
        m_holder->waitForFinished(5000);
    }
}

int VethPair::runInPeer(const QString &program, const QStringList &arguments, QByteArray *output, int timeoutMs)
{
    if (!m_holder)
        return -1;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Only the network namespace is entered; the file system stays the same, so a program path
    // found here is valid there too.
    QStringList args{"-t", QString::number(m_holder->processId()), "-n", program};
    args << arguments;
    p.start(findTool(QStringLiteral("nsenter")), args);
    // A timeout, a failed start and a crash all return -1, with whatever output was collected; a
    // normal exit returns the program's own code, which may be non-zero.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit) {
        p.kill();
        p.waitForFinished(2000);
        if (output)
            *output = p.readAll();
        return -1;
    }
    if (output)
        *output = p.readAll();
    return p.exitCode();
}

} // namespace testenv
