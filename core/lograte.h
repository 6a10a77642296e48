#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

// Keeps what peers can make a server write to the log in bounds. Lines are
// counted per kind (the format text of the line) and per peer: each pair may
// write a burst of lines, then one line per refill interval. The first lines
// always get through, so the start of a flood stays in the log; the first
// line dropped is announced, and the next line that passes after drops says
// how many went. A run of drops lasts until the pair's burst has refilled,
// so a steady flood is announced once and then counted.
//
// When every connection is a peer of its own, a flood of new connections
// that each write a few lines passes every pair's limit; an overall bound
// over all kinds and peers together (when the limits set one) keeps those
// in bounds too. Its drops are announced and counted apart from the pairs'.
//
// The table of pairs is bounded: when it is full the entry unused for the
// longest time makes room. Plain C++ without Qt, so that the mirror
// receiver's C-style code uses it as well. Safe to call from any thread.
class LogRateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int burst = 20;
        std::chrono::milliseconds refill{1000};
        std::size_t maxEntries = 128;
        // All pairs together; 0: no overall bound.
        int overallBurst = 0;
        std::chrono::milliseconds overallRefill{1000};
    };

    // What to do with one line, and what to say about the lines left out.
    struct Admission {
        bool write = true;
        // Dropped, and the first of a run of this pair: say that lines like
        // it are being left out.
        bool startsDrops = false;
        // Dropped by the overall bound, and the first of its run.
        bool startsOverallDrops = false;
        // The line is written: how many lines of this pair, and how many of
        // every pair by the overall bound, were left out before it.
        int droppedBefore = 0;
        int droppedOverallBefore = 0;
    };

    LogRateLimiter() = default;
    explicit LogRateLimiter(const Limits &limits) : m_limits(limits) {}

    // `kind` is a text that lives as long as the program (a format literal):
    // its address names the kind. `peer` may be null or empty for lines that
    // belong to no peer.
    Admission admit(const char *kind, const char *peer, Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point refilled;
        int dropped = 0;
        bool inRun = false;

        void refill(Clock::time_point now, int burst, std::chrono::milliseconds interval);
    };
    struct Entry {
        Bucket bucket;
        Clock::time_point used;
    };

    const Limits m_limits{};
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    Bucket m_overall;
    bool m_overallStarted = false;
};
