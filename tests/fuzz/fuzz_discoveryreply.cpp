// libFuzzer target for one discovery reply datagram. The first byte picks
// the sender the socket reports (IPv4-mapped, plain IPv4, IPv6, or text that
// is no address); the rest is the datagram.

#include "connect/desktop_mdns.h"
#include "tests/fuzz/fuzzinput.h"

#include <QHostAddress>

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
    static const char *const senders[] = {"::ffff:192.168.1.20", "10.0.0.7", "fe80::1", "hall:1"};
    const QString sender = QString::fromLatin1(senders[data[0] & 3]);
    const QByteArray datagram = fuzzing::bytes(data + 1, size - 1);
    bool formatError = false;
    const auto entry = desktop_mdns::parseDiscoveryReply(datagram, sender, &formatError);
    if (entry) {
        // Only a connectable address, only a bounded name.
        bool v4 = false;
        QHostAddress(entry->ip).toIPv4Address(&v4);
        if (!v4 || entry->name.size() > desktop_mdns::kMaxNameLength || formatError)
            abort();
    }
    return 0;
}
