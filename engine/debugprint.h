#pragma once

// The casting engine's trace function: formats its text (at most 4095
// characters) and discards it, so the engine's start, stop and timing
// traces appear nowhere.
void debugPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));
