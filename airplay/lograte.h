#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

// Keeps what a peer can make the receiver write to the log in bounds. Lines
// are counted per kind (the format text of the line) and per peer: each
// pair may write a burst of lines, then one line per refill interval. The
// first lines always get through, so the start of a flood stays in the log;
// the first line dropped is announced, and the next line that passes after
// a run of drops says how many went.
//
// The table of pairs is bounded: when it is full the entry unused for the
// longest time makes room.
class LogRateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr int kBurst = 20;
    static constexpr std::chrono::milliseconds kRefill{1000};
    static constexpr std::size_t kMaxEntries = 128;

    enum class Verdict {
        Write,           // write the line
        WriteAfterDrops, // write it; `dropped` lines of this pair went before it
        FirstDrop,       // drop it; the first of a run: say that lines are being dropped
        Drop,            // drop it silently
    };

    // `kind` is a text that lives as long as the program (a format literal);
    // `peer` may be null or empty for lines that belong to no peer.
    Verdict admit(const char *kind, const char *peer, int *dropped, Clock::time_point now = Clock::now());

private:
    struct Entry {
        double tokens = kBurst;
        Clock::time_point refilled;
        Clock::time_point used;
        int dropped = 0;
    };

    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
};
