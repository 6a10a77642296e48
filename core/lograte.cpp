/*
 * Meters log lines with token buckets, one for each pair of kind and peer and an optional one over
 * all pairs. admit() finds or creates the pair's bucket, refills it, and takes a token only when
 * both bounds allow the line. The drop counts gathered meanwhile go out with the next admitted
 * line and start again from zero. One mutex covers the table and the overall bucket.
 */
#include "core/lograte.h"

#include <algorithm>
#include <cstdio>

void LogRateLimiter::Bucket::refill(Clock::time_point now, int burst, std::chrono::milliseconds interval)
{
    // The caller takes the time before admit() locks, so threads can arrive out of order; an
    // earlier time must not move the bucket back.
    if (now <= refilled)
        return;
    // A fractional count: 2500 ms at an interval of 1000 ms gains 2.5 tokens, so part of an
    // interval is not lost between calls.
    const double gained = std::chrono::duration<double>(now - refilled) / interval;
    tokens = std::min<double>(burst, tokens + gained);
    refilled = now;
    // Full again: the flood is over, and the next drop starts a new run.
    if (tokens >= burst)
        inRun = false;
}

LogRateLimiter::Admission LogRateLimiter::admit(const char *kind, const char *peer, Clock::time_point now)
{
    char key[96];
    snprintf(key, sizeof key, "%p %s", static_cast<const void *>(kind), peer ? peer : "");

    Admission admission;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        // An evicted pair loses its drop count and run state, and starts with a full burst when it
        // returns.
        if (m_entries.size() >= m_limits.maxEntries && !m_entries.empty()) {
            auto oldest = std::min_element(m_entries.begin(), m_entries.end(),
                                           [](const auto &a, const auto &b) { return a.second.used < b.second.used; });
            m_entries.erase(oldest);
        }
        it = m_entries.emplace(key, Entry()).first;
        it->second.bucket.tokens = m_limits.burst;
        it->second.bucket.refilled = now;
    }
    Entry &entry = it->second;
    entry.used = now;
    Bucket &pair = entry.bucket;
    pair.refill(now, m_limits.burst, m_limits.refill);
    if (pair.tokens < 1.0) {
        ++pair.dropped;
        admission.write = false;
        admission.startsDrops = !pair.inRun;
        pair.inRun = true;
        return admission;
    }

    if (m_limits.overallBurst > 0) {
        if (!m_overallStarted) {
            m_overallStarted = true;
            m_overall.tokens = m_limits.overallBurst;
            m_overall.refilled = now;
        }
        m_overall.refill(now, m_limits.overallBurst, m_limits.overallRefill);
        if (m_overall.tokens < 1.0) {
            // The pair keeps its token: it was not the pair that flooded.
            ++m_overall.dropped;
            admission.write = false;
            admission.startsOverallDrops = !m_overall.inRun;
            m_overall.inRun = true;
            return admission;
        }
        m_overall.tokens -= 1.0;
        admission.droppedOverallBefore = m_overall.dropped;
        m_overall.dropped = 0;
    }
    pair.tokens -= 1.0;
    admission.droppedBefore = pair.dropped;
    pair.dropped = 0;
    return admission;
}
