#pragma once

#include <functional>

namespace testenv {

// Runs the application's event loop, calls `action` from it, and returns the
// exit code of whatever ended the loop (QCoreApplication::exit); 99 when
// nothing did within timeoutMs.
int exitCodeAfter(std::function<void()> action, int timeoutMs = 5000);

} // namespace testenv
