#pragma once

#include <functional>

namespace testenv {

// Processes the test thread's events for ms milliseconds, so that queued
// signals that might still come arrive.
void processEventsFor(int ms);

// Processes events until done() holds or ms milliseconds have passed;
// returns whether it held then. done() is not asked again after it held,
// so a test checks what it captured inside done(), never the condition anew.
bool processEventsUntil(const std::function<bool()> &done, int ms);

// For a stream that was told to stop: processes events until count() has
// not changed for quietMs, and returns that steady count; -1 when it still
// changed after timeoutMs. A late straggler only delays the answer, and a
// stream that keeps flowing never gets quiet.
int waitUntilQuiet(const std::function<int()> &count, int quietMs, int timeoutMs = 20000);

} // namespace testenv
