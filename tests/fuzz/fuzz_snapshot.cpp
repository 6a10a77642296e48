// libFuzzer target for the snapshot preview's picture reassembly: the input
// is a run of picture datagrams, each preceded by its size (two bytes,
// big-endian; the last one takes what is left), fed in order. Nothing may be
// read past a datagram, the buffer stays within its bound, and no picture
// comes out larger than the picture bytes fed.

#include "preview/snapshotreassembler.h"
#include "tests/fuzz/fuzzinput.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzzing::quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SnapshotReassembler reassembler;
    size_t pos = 0;
    qint64 fed = 0;
    while (pos + 2 <= size) {
        const size_t wanted = (size_t(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        const size_t length = std::min(wanted, size - pos);
        // A copy of exactly the datagram's bytes, so that the sanitizer
        // sees any read past it.
        const QByteArray datagram = fuzzing::bytes(data + pos, length);
        pos += length;
        fed += datagram.size();
        const std::optional<QByteArray> picture = reassembler.feed(datagram);
        if (reassembler.bufferedBytes() > SnapshotReassembler::MaxBufferBytes
            || (picture && picture->size() > fed))
            abort();
    }
    return 0;
}
