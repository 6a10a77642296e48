// libFuzzer target for the local stop datagram. The first byte's low bit
// picks the sender: this computer (obeyed) or a stranger (ignored).

#include "connect/localconmunicationreceiver.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static LocalConmunicationReceiver listener;
    const QHostAddress sender = (data[0] & 1) ? QHostAddress(QStringLiteral("192.0.2.10")) : QHostAddress::LocalHost;
    int stops = 0;
    const QMetaObject::Connection counting = QObject::connect(
        &listener, &LocalConmunicationReceiver::signalNotifyStatus, [&stops](int) { ++stops; });
    listener.handleDatagram(fuzzing::bytes(data + 1, size - 1), sender);
    QObject::disconnect(counting);
    // A stranger is never obeyed.
    if ((data[0] & 1) && stops != 0)
        abort();
    return 0;
}
