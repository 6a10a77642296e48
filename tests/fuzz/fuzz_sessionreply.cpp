// libFuzzer target for what the casting session reads from the receiver: a
// SETUP reply (the message parser, multipart off, then the body as the
// video and as the audio property list) and an OPTIONS reply (the new size
// and frame rate, bounded for the encoder). Chunked input (fuzzinput.h).

#include "core/binaryplistcheck.h"
#include "core/httprequest.h"
#include "engine/castingrequest.h"
#include "engine/rtspplist.h"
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
        while (device.bytesAvailable() > 0 && reply.state() < HttpRequest::Complete)
            reply.readSocketData(&device);
    }
    reply.readSocketData(&device);
    // A reply never opens a file, and never holds more than the limit.
    if (reply.uploadedFile("f") || reply.body().size() > 16000)
        abort();

    const QByteArray body = reply.state() == HttpRequest::Complete ? reply.body() : input.message;
    rtspplist::ReceiverVideo video;
    (void)rtspplist::readVideoReply(body, &video);
    (void)rtspplist::readAudioReply(body);
    (void)binaryplist::isWithinBudget(body, 64);

    CastingRequest request;
    if (CastingRequest::fromOptionsReply(input.message, &request)) {
        const CastingRequest bounded = request.boundedForEncoder();
        if (bounded.frameRate > 60 || bounded.width > 4096 || bounded.height > 4096)
            abort();
    }
    return 0;
}
