// libFuzzer target for the HTTP/RTSP message parser.
//
// Input: the low three bits of the first byte give how many chunk sizes
// follow (0 to 7); each of those bytes plus one is a chunk size. The rest is
// the message, cut into chunks that cycle through those sizes (one chunk
// when there are none) and released one at a time, the way TCP segments
// arrive. The parser is stepped the way its callers step it.

#include "core/httpcookie.h"
#include "core/httprequest.h"
#include "tests/support/chunkdevice.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

QList<QByteArray> cut(const QByteArray &message, const std::vector<int> &sizes)
{
    if (sizes.empty())
        return {message};
    QList<QByteArray> chunks;
    size_t next = 0;
    for (int pos = 0; pos < message.size(); next = (next + 1) % sizes.size()) {
        chunks << message.mid(pos, sizes[next]);
        pos += sizes[next];
    }
    return chunks;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t count = std::min<size_t>(data[0] & 7, size - 1);
    std::vector<int> sizes;
    for (size_t i = 1; i <= count; ++i)
        sizes.push_back(data[i] + 1);
    const QByteArray message(reinterpret_cast<const char *>(data + 1 + count), int(size - 1 - count));

    HttpRequest request;
    ChunkDevice device(cut(message, sizes));
    while (device.releaseNext()) {
        while (device.bytesAvailable() > 0 && request.state() < HttpRequest::Complete) {
            const qint64 before = device.bytesAvailable();
            const HttpRequest::RequestState state = request.state();
            request.readSocketData(&device);
            // A step that reads nothing and changes nothing would make a
            // caller spin for ever.
            if (device.bytesAvailable() == before && request.state() == state)
                abort();
        }
    }
    // One more step with nothing waiting (a negative length completes here).
    request.readSocketData(&device);

    if (request.state() == HttpRequest::Complete) {
        if (request.body().size() > 16000)
            abort();
        (void)request.decodedPath();
        (void)request.headerMap();
        (void)request.cookieMap();
        const QMultiMap<QByteArray, QByteArray> parameters = request.parameterMap();
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
            if (QTemporaryFile *file = request.uploadedFile(it.key()))
                (void)file->readAll();
        }
    }
    (void)HttpRequest::percentDecode(message);
    (void)HttpCookie::fromHeaderText(message).toHeaderText();
    return 0;
}
