#include "api/apimessagehandler.h"

#include "api/apicommands.h"
#include "api/apicontroller.h"
#include "core/logger.h"

#include <QTcpSocket>

#include <atomic>

namespace {
std::atomic<quint64> nextEndpointId{1};
}

ApiMessageHandler::ApiMessageHandler(QTcpSocket *socket, const QString &peerAddress)
    : QObject(nullptr),
      m_controller(ApiController::instance()),
      m_socket(socket),
      m_peerAddress(peerAddress),
      m_id(nextEndpointId++)
{
    LOG_INFO() << "ApiMessageHandler::ApiMessageHandler" << static_cast<void *>(this);
    connect(m_controller, &ApiController::sendMsg, this, &ApiMessageHandler::write);
}

ApiMessageHandler::~ApiMessageHandler()
{
    disconnect(m_controller, &ApiController::sendMsg, this, &ApiMessageHandler::write);
}

bool ApiMessageHandler::dispatch(QTcpSocket *, const QByteArray &data)
{
    const int droppedBefore = m_lines.droppedLines();
    const QByteArray ready = m_lines.feed(data);
    for (const QByteArray &line : ready.split('\n')) {
        if (!line.trimmed().isEmpty())
            dispatchLine(line);
    }
    if (m_lines.droppedLines() != droppedBefore) {
        LOG_ERROR() << "ApiMessageHandler::dispatch" << "line longer than" << kMaxLineBytes << "bytes from"
                    << m_peerAddress << ", connection closed";
        return false;
    }
    return true;
}

void ApiMessageHandler::dispatchLine(const QByteArray &line)
{
    const ApiCommandLine parsed = parseApiCommandLine(line);
    if (parsed.status == ApiCommandLine::ParseError) {
        LOG_ERROR() << "JsonParseError::" << parsed.parseError;
        // The line itself may hold a secret that did not parse: only its size.
        LOG_ERROR() << "unparsed line of" << line.size() << "bytes";
        return;
    }
    if (parsed.status == ApiCommandLine::NotObject) {
        LOG_ERROR() << "Json is Null";
        return;
    }
    if (parsed.commands.isEmpty())
        return;
    LOG_INFO() << "Message: " << apiLineForLog(parsed.object).constData();
    for (int command : parsed.commands)
        m_controller->post(command, parsed.parameters, m_id);
}

void ApiMessageHandler::write(QByteArray Data, quint64 target)
{
    if (target != 0 && target != m_id)
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        LOG_DEBUG() << "ApiMessageHandler::write" << "socket disconnect!";
        return;
    }
    LOG_DEBUG() << "ApiMessageHandler::write" << " " << Data.trimmed().constData();
    m_socket->write(Data);
    m_socket->flush();
}
