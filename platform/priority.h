#pragma once

namespace plat {

// Raises the whole process (every thread it has now; later threads inherit
// the value from their creator) to nice -5, the counterpart of "above
// normal". Best effort: without the privilege to lower the nice value the
// call fails with false and the process keeps its priority.
bool raiseProcessPriority();

} // namespace plat
