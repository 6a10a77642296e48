// libFuzzer target for the JSON control channel: the bytes of a connection,
// cut as the socket would cut them (fuzzinput.h), reassembled into lines and
// dispatched to the parser that turns them into command codes.

#include "connect/channellinebuffer.h"
#include "connect/messenger.h"
#include "tests/fuzz/fuzzinput.h"

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

namespace {

// Made once and never destroyed: the fuzzer ends the process with exit(),
// and Qt's application must not be torn down from there.
QCoreApplication *application = nullptr;
int applicationArgc = 1;
char applicationName[] = "fuzz";
char *applicationArgv[] = {applicationName, nullptr};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    // The channel's timers need an application; its event loop never runs,
    // so the socket worker never starts.
    application = new QCoreApplication(applicationArgc, applicationArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzzing::Chunked input = fuzzing::chunked(data, size);
    ChannelLineBuffer lines;
    Messenger messenger(QStringLiteral("127.0.0.2"));
    for (const QByteArray &chunk : input.chunks) {
        const QByteArray ready = lines.feed(chunk);
        if (lines.pendingSize() > ChannelLineBuffer::kMaxPending)
            abort();
        if (!ready.isEmpty())
            messenger.dealStateMessage(QString::fromUtf8(ready));
    }
    return 0;
}
