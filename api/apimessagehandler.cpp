#include "api/apimessagehandler.h"

#include "api/apicommands.h"
#include "api/apicontroller.h"
#include "api/apilog.h"

#include <QMutex>
#include <QTcpSocket>

#include <atomic>

namespace {
std::atomic<quint64> nextEndpointId{1};
}

// What the endpoint and the controller's thread share about the commands on
// their way: how many wait, and whether the connection stopped reading for
// them. It outlives the endpoint when commands are still queued.
struct ApiMessageHandler::CommandGate {
    QMutex mutex;
    int pending = 0;
    bool waiting = false;
    QTcpSocket *socket = nullptr; // null once the endpoint is gone

    // On the controller's thread, after `count` commands ran.
    void done(int count)
    {
        QMutexLocker lock(&mutex);
        pending -= count;
        if (waiting && socket && pending <= kMaxPendingCommands / 2) {
            waiting = false;
            // The connection reads again when its thread sees this; the
            // socket cannot go before the endpoint clears the pointer, and
            // an event still queued when it goes is dropped with it.
            QTcpSocket *s = socket;
            QMetaObject::invokeMethod(s, [s] { emit s->readyRead(); }, Qt::QueuedConnection);
        }
    }
};

ApiMessageHandler::ApiMessageHandler(QTcpSocket *socket, const QString &peerAddress)
    : QObject(nullptr),
      m_controller(ApiController::instance()),
      m_socket(socket),
      m_peerAddress(peerAddress),
      m_peerName(apiPeerName(socket)),
      m_id(nextEndpointId++),
      m_gate(std::make_shared<CommandGate>())
{
    API_LOG(Log::DebugLevel, "endpoint", m_peerName)
        << "ApiMessageHandler::ApiMessageHandler" << static_cast<void *>(this);
    m_gate->socket = socket;
    connect(m_controller, &ApiController::sendMsg, this, &ApiMessageHandler::write);
}

ApiMessageHandler::~ApiMessageHandler()
{
    disconnect(m_controller, &ApiController::sendMsg, this, &ApiMessageHandler::write);
    QMutexLocker lock(&m_gate->mutex);
    m_gate->socket = nullptr;
}

bool ApiMessageHandler::readyForMore() const
{
    QMutexLocker lock(&m_gate->mutex);
    return !m_gate->waiting;
}

bool ApiMessageHandler::checkOpening(const QByteArray &data)
{
    int i = 0;
    // A byte-order mark may open the stream.
    if (!m_started && data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    if (!data.isEmpty())
        m_started = true;
    for (; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '\0')
            return true; // the rest of this read is dropped anyway
        m_opened = c == '{';
        return m_opened;
    }
    return true;
}

tcprequesthandler::ReadResult ApiMessageHandler::dispatch(QTcpSocket *, const QByteArray &data)
{
    tcprequesthandler::ReadResult result;
    if (m_refused) {
        result.close = true;
        return result;
    }
    if (!m_opened && !checkOpening(data)) {
        // An HTTP request line, a header, any other protocol: none of it is
        // read as commands, whatever follows.
        API_LOG(Log::WarnLevel, "no JSON object", m_peerName)
            << "ApiMessageHandler::dispatch" << "the connection from" << m_peerName
            << "does not open with a JSON object, closed";
        m_refused = true;
        result.close = true;
        return result;
    }
    const int droppedBefore = m_lines.droppedLines();
    const QByteArray ready = m_lines.feed(data);
    for (const QByteArray &line : ready.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        if (!dispatchLine(line)) {
            m_refused = true;
            result.close = true;
            return result;
        }
        result.lineDone = true;
    }
    if (m_lines.droppedLines() != droppedBefore) {
        API_LOG(Log::WarnLevel, "long line", m_peerName)
            << "ApiMessageHandler::dispatch" << "line longer than" << kMaxLineBytes << "bytes from" << m_peerName
            << ", connection closed";
        m_refused = true;
        result.close = true;
        return result;
    }
    QMutexLocker lock(&m_gate->mutex);
    if (m_gate->pending >= kMaxPendingCommands)
        m_gate->waiting = true;
    return result;
}

bool ApiMessageHandler::dispatchLine(const QByteArray &line)
{
    const ApiCommandLine parsed = parseApiCommandLine(line);
    if (parsed.status == ApiCommandLine::ParseError) {
        API_LOG(Log::WarnLevel, "parse error", m_peerName) << "JsonParseError::" << parsed.parseError;
        // The line itself may hold a secret that did not parse: only its size.
        API_LOG(Log::WarnLevel, "unparsed line", m_peerName)
            << "unparsed line of" << line.size() << "bytes from" << m_peerName << ", connection closed";
        return false;
    }
    if (parsed.status == ApiCommandLine::NotObject) {
        API_LOG(Log::WarnLevel, "not an object", m_peerName) << "Json is Null";
        return true;
    }
    if (parsed.commands.isEmpty())
        return true;
    // Commands are routine: details for the log file.
    API_LOG(Log::DebugLevel, "command", m_peerName) << "Message: " << apiLineForLog(parsed.object).constData();
    {
        QMutexLocker lock(&m_gate->mutex);
        m_gate->pending += parsed.commands.size();
    }
    for (int command : parsed.commands)
        m_controller->post(command, parsed.parameters, m_id, m_peerName);
    // Queued behind the line's commands on the controller's thread, so it
    // runs once they have.
    const std::shared_ptr<CommandGate> gate = m_gate;
    const int count = parsed.commands.size();
    QMetaObject::invokeMethod(m_controller, [gate, count] { gate->done(count); }, Qt::QueuedConnection);
    return true;
}

void ApiMessageHandler::refuseLater(const char *reason)
{
    API_LOG(Log::WarnLevel, "refused", m_peerName)
        << "ApiMessageHandler" << "the connection from" << m_peerName << reason << ", closed";
    m_refused = true;
    QMetaObject::invokeMethod(m_socket, &QAbstractSocket::abort, Qt::QueuedConnection);
}

void ApiMessageHandler::write(QByteArray Data, quint64 target)
{
    if (m_refused || (target != 0 && target != m_id))
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        API_LOG(Log::DebugLevel, "write to a closed socket", m_peerName)
            << "ApiMessageHandler::write" << "socket disconnect!";
        return;
    }
    if (m_socket->bytesToWrite() + Data.size() > kMaxUnsentBytes) {
        refuseLater("does not read its replies");
        return;
    }
    API_LOG(Log::DebugLevel, "reply", m_peerName) << "ApiMessageHandler::write" << " " << Data.trimmed().constData();
    m_socket->write(Data);
    m_socket->flush();
}
