#pragma once

#include <QtGlobal>

namespace plat {

// Milliseconds since the system started (suspend included), truncated to 32
// bits so it wraps like a Windows tick count. Compare two ticks only by their
// unsigned difference.
quint32 tickCountMs();

} // namespace plat
