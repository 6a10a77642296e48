#include "core/binaryplistcheck.h"

#include <vector>

namespace binaryplist {

namespace {

constexpr int kHeaderSize = 8;
constexpr int kTrailerSize = 32;

// Reads a big-endian unsigned number of `size` bytes (1 to 8) at offset.
quint64 readNumber(const QByteArray &data, qint64 offset, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(data.at(int(offset + i)));
    return value;
}

struct Layout {
    int offsetSize = 0;
    int refSize = 0;
    quint64 objectCount = 0;
    quint64 topObject = 0;
    quint64 tableOffset = 0;
};

bool readLayout(const QByteArray &data, Layout *layout)
{
    if (data.size() < kHeaderSize + kTrailerSize || !data.startsWith("bplist00"))
        return false;
    const qint64 trailer = data.size() - kTrailerSize;
    layout->offsetSize = quint8(data.at(int(trailer + 6)));
    layout->refSize = quint8(data.at(int(trailer + 7)));
    layout->objectCount = readNumber(data, trailer + 8, 8);
    layout->topObject = readNumber(data, trailer + 16, 8);
    layout->tableOffset = readNumber(data, trailer + 24, 8);
    if (layout->offsetSize < 1 || layout->offsetSize > 8 || layout->refSize < 1 || layout->refSize > 8)
        return false;
    // Every object takes at least one byte between the header and the table.
    if (layout->objectCount == 0 || layout->objectCount > quint64(trailer)
        || layout->topObject >= layout->objectCount)
        return false;
    if (layout->tableOffset < quint64(kHeaderSize) || layout->tableOffset > quint64(trailer))
        return false;
    const quint64 tableBytes = layout->objectCount * quint64(layout->offsetSize);
    return tableBytes <= quint64(trailer) - layout->tableOffset;
}

// The count of a container object at offset, and where its references
// start. False when it does not fit the data.
bool containerCount(const QByteArray &data, quint64 offset, quint64 limit, quint64 *count, quint64 *refsAt)
{
    const quint8 marker = quint8(data.at(int(offset)));
    quint64 pos = offset + 1;
    *count = marker & 0x0F;
    if (*count == 0x0F) {
        // The count follows as an integer object: 0x1n and 2^n bytes.
        if (pos >= limit)
            return false;
        const quint8 intMarker = quint8(data.at(int(pos)));
        const int bytes = 1 << (intMarker & 0x0F);
        if ((intMarker & 0xF0) != 0x10 || bytes > 8 || pos + 1 + quint64(bytes) > limit)
            return false;
        *count = readNumber(data, qint64(pos + 1), bytes);
        pos += 1 + quint64(bytes);
    }
    *refsAt = pos;
    return true;
}

} // namespace

bool isWithinBudget(const QByteArray &data, int nodeBudget)
{
    Layout layout;
    if (!readLayout(data, &layout))
        return false;
    const quint64 objectsEnd = layout.tableOffset;

    if (nodeBudget < 1)
        return false;
    // visited + pending never passes the budget.
    std::vector<quint64> pending{layout.topObject};
    int visited = 0;
    while (!pending.empty()) {
        const quint64 object = pending.back();
        pending.pop_back();
        ++visited;
        const quint64 offset =
            readNumber(data, qint64(layout.tableOffset + object * quint64(layout.offsetSize)), layout.offsetSize);
        if (offset < quint64(kHeaderSize) || offset >= objectsEnd)
            return false;
        const quint8 kind = quint8(data.at(int(offset))) >> 4;
        // Arrays (0xA), sets (0xB, 0xC) and dictionaries (0xD, keys then
        // values) refer to other objects; every other kind is a leaf.
        if (kind < 0xA || kind > 0xD)
            continue;
        quint64 count = 0;
        quint64 refsAt = 0;
        if (!containerCount(data, offset, objectsEnd, &count, &refsAt))
            return false;
        const quint64 refs = kind == 0xD ? count * 2 : count;
        // Checked before the product, which could otherwise wrap.
        if (count > objectsEnd || refs * quint64(layout.refSize) > objectsEnd - refsAt)
            return false;
        // Every node waiting will be visited: refuse as soon as the nodes
        // already known would pass the budget, before reading them.
        if (refs > quint64(nodeBudget - visited) - quint64(pending.size()))
            return false;
        for (quint64 i = 0; i < refs; ++i) {
            const quint64 ref = readNumber(data, qint64(refsAt + i * quint64(layout.refSize)), layout.refSize);
            if (ref >= layout.objectCount)
                return false;
            pending.push_back(ref);
        }
    }
    return true;
}

} // namespace binaryplist
