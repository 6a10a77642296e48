/*
 * Keeps a token bucket for each pair of format address and peer, in one map under one mutex:
 * admit() finds or creates the entry, refills it for the time gone by, then spends a token or
 * counts a drop.
 */
#include "airplay/lograte.h"

#include <algorithm>
#include <cstdio>

constexpr std::chrono::milliseconds LogRateLimiter::kRefill;

LogRateLimiter::Verdict LogRateLimiter::admit(const char *kind, const char *peer, int *dropped, Clock::time_point now)
{
    // The kind's address names it: formats are literals.
    char key[80];
    snprintf(key, sizeof key, "%p %s", static_cast<const void *>(kind), peer ? peer : "");

    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        if (m_entries.size() >= kMaxEntries) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const auto &a, const auto &b) { return a.second.used < b.second.used; });
            m_entries.erase(oldest);
        }
        it = m_entries.emplace(key, Entry()).first;
        it->second.refilled = now;
    }
    Entry &e = it->second;
    e.used = now;
    if (now > e.refilled) {
        // Dividing the durations gives refill intervals with fractions kept: 2.5 s over 1000 ms
        // gains 2.5 tokens, and the cap at kBurst then applies.
        const double gained = std::chrono::duration<double>(now - e.refilled) / kRefill;
        e.tokens = std::min<double>(kBurst, e.tokens + gained);
        e.refilled = now;
    }
    if (e.tokens >= 1.0) {
        e.tokens -= 1.0;
        // Without earlier drops *dropped stays untouched; only WriteAfterDrops sets it.
        if (e.dropped == 0)
            return Verdict::Write;
        *dropped = e.dropped;
        e.dropped = 0;
        return Verdict::WriteAfterDrops;
    }
    return ++e.dropped == 1 ? Verdict::FirstDrop : Verdict::Drop;
}
