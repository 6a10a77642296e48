// libFuzzer target for the file server's reading of a request: the request
// head and its "Range" value, and the path check behind them.
//
// Input: 8 bytes, little-endian, the size of the file the range is read
// against (the sign bit dropped); the rest is what a client sends, cut at
// the empty line that ends a head, as the server cuts it. The rest is also
// read as a "Range" value on its own. Checks that a range to serve lies
// inside the file, that only GET and HEAD are answered, and that a path is
// taken only when it decodes to the offered file's path exactly.

#include "connect/fileserver.h"
#include "connect/fileserverrequest.h"
#include "tests/fuzz/fuzzinput.h"

#include <QHostAddress>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace {

const QString kOffered = QString::fromUtf8("/tmp/Clips é/clip 1.mp4");
const QHostAddress kReceiver(QStringLiteral("127.0.0.2"));

FileServer &server()
{
    static FileServer s; // never started: only its path check is used
    return s;
}

void checkRange(const QByteArray &value, qint64 size)
{
    const ByteRange range = parseByteRange(value, size);
    if (range.kind == ByteRange::Part && !(range.first >= 0 && range.first <= range.last && range.last < size))
        abort();
    if (range.kind != ByteRange::Part && (range.first != 0 || range.last != 0))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    server().addFile(kOffered, QStringLiteral("video/mp4"));
    server().setAllowedPeer(kReceiver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    quint64 bits = 0;
    std::memcpy(&bits, data, 8);
    const qint64 fileSize = qint64(qFromLittleEndian(bits) & 0x7fffffffffffffffULL);
    const QByteArray message = fuzzing::bytes(data + 8, size - 8);

    const int end = message.indexOf("\r\n\r\n");
    const FileServerRequest request = parseFileServerRequest(end < 0 ? message : message.left(end));
    if (request.status != 0 && request.status != 400 && request.status != 405)
        abort();
    if (request.status == 0) {
        if (request.path.isEmpty() || (request.method != "GET" && request.method != "HEAD")
            || request.headOnly != (request.method == "HEAD"))
            abort();
        checkRange(request.range, fileSize);

        QByteArray decoded;
        if (FileServer::percentDecode(request.path, &decoded) && decoded.size() > request.path.size())
            abort();
        QString path;
        QByteArray mimeType;
        if (server().lookup(kReceiver, request.path, &path, &mimeType)
            && (path != kOffered || decoded != '/' + kOffered.toUtf8()))
            abort();
        if (server().lookup(QHostAddress(QStringLiteral("127.0.0.3")), request.path, &path, &mimeType))
            abort();
    }
    checkRange(message, fileSize);
    return 0;
}
