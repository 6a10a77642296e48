// libFuzzer target for the heartbeat's reply: read as the heartbeat reads it
// (multipart off, size bounds), its body turned into a command. Chunked
// input (fuzzinput.h).

#include "connect/desktop_heartbeat.h"
#include "core/httprequest.h"
#include "tests/fuzz/fuzzinput.h"
#include "tests/support/chunkdevice.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzzing::Chunked input = fuzzing::chunked(data, size);
    HttpRequest reply;
    reply.setMultipartAllowed(false);
    ChunkDevice device(input.chunks);
    while (device.releaseNext()) {
        while (device.bytesAvailable() > 0 && reply.state() < HttpRequest::Complete) {
            const qint64 before = device.bytesAvailable();
            const HttpRequest::RequestState state = reply.state();
            reply.readSocketData(&device);
            if (device.bytesAvailable() == before && reply.state() == state)
                abort(); // the heartbeat would spin
        }
    }
    // Only a bound broken makes the heartbeat drop its connection.
    if (reply.limitExceeded() && reply.state() != HttpRequest::Aborted)
        abort();
    const int command = desktop_heartbeat::replyCommand(reply.body());
    if (command != 0 && command != 34 && command != 35)
        abort();
    (void)desktop_heartbeat::replyCommand(input.message);
    return 0;
}
