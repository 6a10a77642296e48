// libFuzzer target for the command port's replies: the reply text, the
// password texts, the receiver information (name and feature mask) and the
// port table reply.

#include "connect/cmdport.h"
#include "connect/connectserverhelper.h"
#include "connect/featuremask.h"
#include "core/socketporttool.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString reply = cmdport::replyText(fuzzing::bytes(data, size));
    (void)reply.contains(QLatin1String("password"));
    (void)reply.contains(QLatin1String("success"));

    QString name;
    QString mask;
    if (ConnectServerHelper::parseServerInfo(reply, &name, &mask)) {
        (void)feature::needsServerQuery(mask);
        (void)feature::hasBit(mask, feature::MovedPorts);
    }

    socketPortTool *ports = socketPortTool::instance();
    ports->resetPorts();
    ports->pausePortJson(reply);
    for (int port : {ports->getMirrorDataPort(), ports->getRtspPort(), ports->getHeartbeatPort(),
                     ports->getRemoteControlPort(), ports->getMirrorStatePort(), ports->getMessengerPort()}) {
        if (port < 0 || port > 65535)
            abort();
    }
    return 0;
}
