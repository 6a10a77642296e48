#include "connect/featuremask.h"

namespace feature {

bool hasBit(const QString &mask, int bit)
{
    // toInt gives 0 when the text does not convert or overflows 32 bits.
    const int value = mask.toInt(nullptr, 16);
    return (quint32(value) >> bit) & 1u;
}

bool needsServerQuery(const QString &mask)
{
    return hasBit(mask, QueryOnPick) || hasBit(mask, MovedPorts);
}

} // namespace feature
