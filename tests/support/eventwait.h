#pragma once

#include <functional>

namespace testenv {

// Processes the test thread's events for ms milliseconds, so that queued
// signals that might still come arrive.
void processEventsFor(int ms);

// Processes events until done() holds or ms milliseconds have passed;
// returns done() at the end.
bool processEventsUntil(const std::function<bool()> &done, int ms);

} // namespace testenv
