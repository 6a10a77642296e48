#pragma once

#include <QJsonObject>
#include <QList>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

class QProcess;
class QTcpSocket;
class QTemporaryDir;

namespace testenv {

// The receiver simulator (tests/receiver_sim/receiver_sim.py) as a child
// process: start it with a scenario, send it control commands, and wait for
// the events it logs (one JSON object per line on its standard output).
// Every wait processes Qt events, so client objects living on the test's
// thread keep working meanwhile. See tests/receiver_sim/README.md for the
// scenario format, the commands and the events.
class ReceiverSim {
public:
    ReceiverSim();
    ~ReceiverSim(); // quits the simulator and waits for it

    // Starts the simulator with `scenario` (the contents of a scenario file;
    // empty: one identity "r1" on 127.0.0.2) and extra command-line
    // arguments, and waits until it reports that every service listens.
    bool start(const QJsonObject &scenario = {}, const QStringList &arguments = {}, int timeoutMs = 60000);
    void stop(int timeoutMs = 10000);
    bool isRunning() const;
    QString errorString() const { return m_error; }

    // The "ready" record: control address, out_dir, k6, c8, identities with
    // their ports, PIN and 8-letter code.
    QJsonObject ready() const { return m_ready; }
    QJsonObject identity(const QString &name = {}) const;
    int port(const QString &service, const QString &identity = {}) const;
    QString outDir() const;

    // One control command, e.g. {"cmd":"push","service":"json","message":{...}};
    // returns the reply ({"ok":true,...}), or {"ok":false,"error":...}.
    QJsonObject command(const QJsonObject &cmd, int timeoutMs = 20000);

    // Events: records whose fields contain `pattern` (objects compared member
    // by member, recursively). `since` is a value of mark(), which syncs first,
    // so everything the simulator logged before the call falls before the mark.
    int mark();
    QList<QJsonObject> events(const QJsonObject &pattern = {}, int since = 0) const;
    QJsonObject waitEvent(const QJsonObject &pattern, int timeoutMs = 20000, int since = 0);
    QList<QJsonObject> waitEvents(const QJsonObject &pattern, int count, int timeoutMs = 20000, int since = 0);

    // Waits until everything the simulator logged so far has been read.
    bool sync(int timeoutMs = 20000);
    // The "violation" events since `since`, after a sync, and the simulator's own
    // "internal_error" events, so that no test passes over a check that broke.
    QList<QJsonObject> violations(int since = 0, const QJsonObject &pattern = {});
    // The same, less the one a stop may cause: a sender told to stop quits
    // writing in the middle of a video packet, and the connection then ends
    // inside that packet's payload.
    QList<QJsonObject> violationsExceptCutPayload(int since = 0);

    // The bytes of the preview messages (keys, touches, strokes, ...) the
    // command port received since `since`, in order, as the client wrote them.
    QByteArray previewBytes(int since = 0) const;
    // Waits until those bytes end with `end` (a marker the test sent last).
    bool waitPreviewBytesEnding(const QByteArray &end, int since, int timeoutMs = 20000);

    // The datagrams the simulator has counted on a service ("audio",
    // "cursor", ...) of an identity (empty: the first).
    int datagrams(const QString &service, const QString &identity = {});

    static bool matches(const QJsonValue &pattern, const QJsonValue &value);

private:
    void readOutput();

    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<QProcess> m_process;
    QScopedPointer<QTcpSocket> m_control;
    QByteArray m_pending;
    QByteArray m_controlPending;
    QList<QJsonObject> m_events;
    QJsonObject m_ready;
    QString m_error;
    int m_syncs = 0;
};

} // namespace testenv
