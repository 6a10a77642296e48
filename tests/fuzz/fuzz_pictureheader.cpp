// libFuzzer target for the snapshot picture's header reading: the input is
// the picture's bytes. Nothing may be read past them, and what comes out
// must hold together: a kind only for the bytes that begin as that kind
// does, a size only with a kind, never an empty one, and a JPEG's within
// the 16 bits its frame header has.

#include "preview/pictureheader.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A copy of exactly the input, so that the sanitizer sees any read past it.
    const QByteArray bytes = fuzzing::bytes(data, size);
    const PictureHeader header = PictureHeader::read(bytes);
    const bool jpeg = bytes.startsWith(QByteArray("\xff\xd8\xff", 3));
    const bool png = bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8));
    const PictureHeader::Kind kind = jpeg ? PictureHeader::Jpeg : png ? PictureHeader::Png : PictureHeader::Unknown;
    if (header.kind != kind)
        abort();
    if (header.size.isValid()) {
        if (header.kind == PictureHeader::Unknown || header.size.isEmpty())
            abort();
        if (header.kind == PictureHeader::Jpeg && (header.size.width() > 65535 || header.size.height() > 65535))
            abort();
    } else if (header.size != QSize()) {
        abort();
    }
    return 0;
}
