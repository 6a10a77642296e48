/*
 * Reads the boot-time clock, or the monotonic clock if that fails, as 32-bit milliseconds.
 */
#include "platform/clock.h"

#include <time.h>

namespace plat {

quint32 tickCountMs()
{
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0)
        clock_gettime(CLOCK_MONOTONIC, &ts);
    const quint64 ms = quint64(ts.tv_sec) * 1000u + quint64(ts.tv_nsec) / 1000000u;
    return quint32(ms);
}

} // namespace plat
