/*
 * Drives a Python simulator as a child process over two channels: events arrive as JSON lines on
 * its standard output, while commands and replies pass over a TCP control socket. readOutput()
 * collects the events in m_events, and events() and the wait calls search that list by pattern
 * from a given index on, such as one taken with mark(). start() must have succeeded first, since
 * the ready event holds the control address, the ports and the output folder. sync() ties the two
 * channels together, so that a check does not run ahead of events still on their way.
 */
#include "receiversim.h"

#include "childprocess.h"
#include "jsonlines.h"
#include "testenv.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace testenv {

ReceiverSim::ReceiverSim() = default;

ReceiverSim::~ReceiverSim()
{
    stop();
}

bool ReceiverSim::start(const QJsonObject &scenario, const QStringList &arguments, int timeoutMs)
{
    // The old run must end before m_ready is cleared, as stop() may need the control address in it
    // to send quit.
    stop();
    m_events.clear();
    m_ready = {};
    m_error.clear();
    m_dir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/receiver-sim-XXXXXX")));
    if (!m_dir->isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args{sourceDir() + QStringLiteral("/tests/receiver_sim/receiver_sim.py"),
                     QStringLiteral("--no-stdin"), QStringLiteral("--events"), QStringLiteral("-"),
                     QStringLiteral("--out-dir"), m_dir->filePath(QStringLiteral("out"))};
    if (!scenario.isEmpty()) {
        QFile file(m_dir->filePath(QStringLiteral("scenario.json")));
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = file.errorString();
            return false;
        }
        file.write(QJsonDocument(scenario).toJson());
        file.close();
        args << QStringLiteral("--scenario") << file.fileName();
    }
    args << arguments;
    m_process.reset(new ChildProcess);
    // Kept apart from the events, standard error cannot break up the JSON lines.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    QObject::connect(m_process.data(), &QProcess::readyReadStandardOutput, m_process.data(),
                     [this] { readOutput(); });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Python would otherwise leave __pycache__ folders in the source tree.
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    m_process->setProcessEnvironment(env);
    m_process->start(QStringLiteral("python3"), args);
    if (!m_process->waitForStarted(timeoutMs)) {
        m_error = m_process->errorString();
        return false;
    }
    const QJsonObject ready = waitEvent({{"service", "sim"}, {"event", "ready"}}, timeoutMs);
    if (ready.isEmpty()) {
        m_error = QStringLiteral("the simulator did not become ready: ")
            + QString::fromUtf8(m_process->readAllStandardError());
        return false;
    }
    m_ready = ready;
    return true;
}

void ReceiverSim::stop(int timeoutMs)
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Without a ready event there is no control address, so quit is skipped and a process that
        // stays is terminated, then killed, after the wait below.
        if (m_control || !m_ready.isEmpty())
            command({{"cmd", "quit"}}, 2000);
        if (!m_process->waitForFinished(timeoutMs)) {
            m_process->terminate();
            if (!m_process->waitForFinished(2000)) {
                m_process->kill();
                m_process->waitForFinished(2000);
            }
        }
        // The last events are collected before the process object goes; they and m_ready stay
        // readable until the next start().
        readOutput();
    }
    m_control.reset();
    m_process.reset();
}

bool ReceiverSim::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void ReceiverSim::readOutput()
{
    if (!m_process)
        return;
    m_pending += m_process->readAllStandardOutput();
    m_events += takeJsonLines(m_pending);
}

QJsonObject ReceiverSim::identity(const QString &name) const
{
    const QJsonArray identities = m_ready.value(QStringLiteral("identities")).toArray();
    for (const QJsonValue &v : identities) {
        if (name.isEmpty() || v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    }
    return {};
}

int ReceiverSim::port(const QString &service, const QString &identityName) const
{
    // A missing step yields an empty object, so an unknown identity or service ends in -1.
    return identity(identityName).value(QStringLiteral("ports")).toObject().value(service).toInt(-1);
}

QString ReceiverSim::outDir() const
{
    return m_ready.value(QStringLiteral("out_dir")).toString();
}

QJsonObject ReceiverSim::command(const QJsonObject &cmd, int timeoutMs)
{
    // One deadline covers connecting and the reply: if connecting takes 300 of 2000 ms, 1700 are
    // left for the answer.
    QDeadlineTimer deadline(timeoutMs);
    if (!m_control) {
        const QString address = m_ready.value(QStringLiteral("control")).toString();
        // Splitting at the last colon turns "host:4000" into "host" and 4000, and leaves colons
        // within the host alone.
        const int colon = address.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return {{"ok", false}, {"error", "the simulator is not ready"}};
        m_control.reset(new QTcpSocket);
        m_control->connectToHost(address.left(colon), address.mid(colon + 1).toUShort());
        if (!QTest::qWaitFor([this] { return m_control->state() == QAbstractSocket::ConnectedState; },
                             int(deadline.remainingTime()))) {
            m_control.reset();
            return {{"ok", false}, {"error", "cannot reach the control socket"}};
        }
    }
    m_control->write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + '\n');
    m_control->flush();
    QByteArray line;
    (void)QTest::qWaitFor([&] {
        m_controlPending += m_control->readAll();
        // A reply may arrive in pieces, so bytes gather until a newline; anything after it stays
        // for the next call. A lost connection ends the wait with line empty, which becomes the
        // error reply below.
        const int nl = m_controlPending.indexOf('\n');
        if (nl < 0)
            return m_control->state() != QAbstractSocket::ConnectedState;
        line = m_controlPending.left(nl);
        m_controlPending.remove(0, nl + 1);
        return true;
    }, int(deadline.remainingTime()));
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    if (!doc.isObject())
        return {{"ok", false}, {"error", "no reply from the simulator"}};
    return doc.object();
}

// Keys the pattern leaves out are ignored: {"event": "mark"} matches {"event": "mark", "text":
// "sync-3"}. Nested objects follow the same rule, while arrays must be equal as a whole.
bool ReceiverSim::matches(const QJsonValue &pattern, const QJsonValue &value)
{
    if (pattern.isObject()) {
        if (!value.isObject())
            return false;
        const QJsonObject p = pattern.toObject();
        const QJsonObject v = value.toObject();
        for (auto it = p.begin(); it != p.end(); ++it) {
            if (!v.contains(it.key()) || !matches(it.value(), v.value(it.key())))
                return false;
        }
        return true;
    }
    if (pattern.isDouble() && value.isDouble())
        return pattern.toDouble() == value.toDouble();
    return pattern == value;
}

QList<QJsonObject> ReceiverSim::events(const QJsonObject &pattern, int since) const
{
    QList<QJsonObject> found;
    for (int i = qMax(0, since); i < m_events.size(); ++i) {
        if (matches(pattern, m_events.at(i)))
            found.append(m_events.at(i));
    }
    return found;
}

QJsonObject ReceiverSim::waitEvent(const QJsonObject &pattern, int timeoutMs, int since)
{
    const QList<QJsonObject> found = waitEvents(pattern, 1, timeoutMs, since);
    return found.isEmpty() ? QJsonObject() : found.first();
}

QList<QJsonObject> ReceiverSim::waitEvents(const QJsonObject &pattern, int count, int timeoutMs, int since)
{
    QList<QJsonObject> found;
    (void)QTest::qWaitFor([&] {
        readOutput();
        found = events(pattern, since);
        return found.size() >= count || !isRunning();
    }, timeoutMs);
    // Picks up output left when the simulator exited or time ran out, then searches once more. Too
    // few matches give an empty list, not a partial one.
    readOutput();
    found = events(pattern, since);
    return found.size() >= count ? found.mid(0, count) : QList<QJsonObject>();
}

int ReceiverSim::mark()
{
    // After a successful sync, events the simulator printed earlier lie below the mark, so a
    // search from it leaves them out.
    if (isRunning() && !m_ready.isEmpty())
        sync();
    return m_events.size();
}

bool ReceiverSim::sync(int timeoutMs)
{
    // Replies and events travel on separate channels, so a reply alone does not show that earlier
    // events were read. Once the mark event turns up on standard output, what was printed before
    // it has been read too. The counter makes each token new, so that an older mark cannot match.
    const QString token = QStringLiteral("sync-%1").arg(++m_syncs);
    if (!command({{"cmd", "mark"}, {"text", token}}, timeoutMs).value(QStringLiteral("ok")).toBool())
        return false;
    return !waitEvent({{"event", "mark"}, {"text", token}}, timeoutMs).isEmpty();
}

QList<QJsonObject> ReceiverSim::violations(int since, const QJsonObject &pattern)
{
    if (isRunning())
        sync();
    QJsonObject p = pattern;
    p.insert(QStringLiteral("event"), QStringLiteral("violation"));
    QJsonObject internal = pattern;
    internal.insert(QStringLiteral("event"), QStringLiteral("internal_error"));
    // Internal errors of the simulator count too; they follow the violations whatever their order
    // in time.
    return events(p, since) + events(internal, since);
}

QList<QJsonObject> ReceiverSim::violationsExceptCutPayload(int since)
{
    QList<QJsonObject> result;
    for (const QJsonObject &v : violations(since)) {
        if (!v.value(QStringLiteral("detail")).toString().startsWith(QLatin1String("connection ended inside a payload")))
            result.append(v);
    }
    return result;
}

QByteArray ReceiverSim::previewBytes(int since) const
{
    QByteArray bytes;
    // Preview events carry their bytes as hex; joined in order of arrival they give the stream,
    // however it was split.
    for (const QJsonObject &e : events({{"service", "command"}, {"event", "preview"}}, since))
        bytes += QByteArray::fromHex(e.value(QStringLiteral("raw")).toString().toLatin1());
    return bytes;
}

bool ReceiverSim::waitPreviewBytesEnding(const QByteArray &end, int since, int timeoutMs)
{
    // Each sync processes events while the simulator answers.
    return QTest::qWaitFor([&] {
        sync();
        return previewBytes(since).endsWith(end);
    }, timeoutMs);
}

int ReceiverSim::datagrams(const QString &service, const QString &identityName)
{
    // The statistics are keyed by name, so an empty identityName is resolved to the first
    // identity's name. A missing entry counts as 0.
    const QString name = identity(identityName).value(QStringLiteral("name")).toString();
    return command({{"cmd", "stats"}})
        .value(QStringLiteral("stats"))
        .toObject()
        .value(name)
        .toObject()
        .value(service)
        .toObject()
        .value(QStringLiteral("datagrams"))
        .toInt();
}

} // namespace testenv
