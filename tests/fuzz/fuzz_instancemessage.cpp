// libFuzzer target for what the single-instance server reads from a local
// connection: the greeting, taken from the bytes as they arrive (chunked
// input, fuzzinput.h), and the message behind it as the primary hands it on.

#include "app/oninstancemessage.h"
#include "app/singleapplication_p.h"
#include "core/logprivacy.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString name = SingleApplicationPrivate::makeBlockServerName();
    const fuzzing::Chunked input = fuzzing::chunked(data, size);
    // The fuzzer rarely finds the 44-byte name; a first byte with its high
    // bit set puts a real greeting in front.
    QByteArray stream;
    if (size > 0 && (data[0] & 0x80))
        stream = SingleApplicationPrivate::greeting(name, 'R', quint32(size));

    using Greeting = SingleApplicationPrivate::Greeting;
    Greeting last = Greeting::Incomplete;
    char kind = 0;
    quint32 instance = 0;
    int length = 0;
    for (const QByteArray &chunk : input.chunks) {
        stream += chunk;
        const Greeting now = SingleApplicationPrivate::readGreeting(stream, name, &kind, &instance, &length);
        // More bytes never turn a wrong greeting into a good one.
        if (last == Greeting::Wrong && now != Greeting::Wrong)
            abort();
        last = now;
        if (now == Greeting::Accepted && (length > stream.size() || (kind != 'N' && kind != 'R' && kind != 'S')))
            abort();
        if (now != Greeting::Incomplete)
            break;
    }
    if (last == Greeting::Accepted) {
        const QByteArray message = stream.mid(length);
        instancemessage::classify(instance, message);
        (void)instancemessage::startArgText(message);
        (void)withoutPinCodes(QString::fromUtf8(message));
    }
    return 0;
}
