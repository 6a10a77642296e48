/*
 * Builds and tears down the control API as a unit and reads its port setting; the request handler
 * is made first because the server keeps a pointer to it.
 */
#include "api/localapi.h"

#include "api/apicontroller.h"
#include "api/apimessagehandlers.h"
#include "api/vexoratcpserver.h"
#include "core/datafolder.h"

#include <QSettings>

LocalApi::LocalApi(int idleTimeoutMs)
    : m_handlers(std::make_unique<ApiMessageHandlers>()),
      m_server(std::make_unique<VexoraTCPServer>(m_handlers.get(), idleTimeoutMs))
{
}

LocalApi::~LocalApi()
{
    // Every connection ends (and drops its endpoint) before the handler goes.
    m_server->close();
    m_server.reset();
    // Runs once no connection is left to hand in requests.
    ApiController::instance()->stopAll();
}

bool LocalApi::start(int port)
{
    m_server->listen(port);
    return m_server->isListening();
}

int LocalApi::port() const
{
    return m_server->serverPort();
}

int LocalApi::configuredPort()
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    bool ok = false;
    const int port = settings.value(QStringLiteral("api_port")).toInt(&ok);
    // ok is false for a missing or non-numeric value; 70000 converts but fails the range test.
    return ok && port > 0 && port <= 65535 ? port : 0;
}
