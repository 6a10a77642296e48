#pragma once

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <vector>

// The tone in interleaved 16-bit stereo PCM: the strongest frequency of
// the left channel (Goertzel power, 100-5000 Hz in 1 Hz steps) over at most
// a second of its longest loud stretch (10 ms windows whose peak reaches a
// quarter of the whole recording's, less one window at each end), and that
// stretch's length in samples. A gap in the sound (a busy machine's sender
// or player) ends a stretch instead of blurring the measurement.
struct MeasuredTone {
    double frequency = 0;
    int samples = 0;
    int peak = 0;
};

inline MeasuredTone measureTone(const std::vector<qint16> &left, int rate = 44100)
{
    MeasuredTone t;
    for (qint16 v : left)
        t.peak = std::max(t.peak, std::abs(int(v)));
    if (t.peak == 0)
        return t;
    const size_t window = size_t(rate / 100);
    size_t bestFirst = 0, bestLength = 0, runFirst = 0, runLength = 0;
    for (size_t w = 0; w + window <= left.size(); w += window) {
        int peak = 0;
        for (size_t i = w; i < w + window; ++i)
            peak = std::max(peak, std::abs(int(left[i])));
        if (peak * 4 >= t.peak) {
            if (runLength == 0)
                runFirst = w;
            runLength += window;
            if (runLength > bestLength) {
                bestFirst = runFirst;
                bestLength = runLength;
            }
        } else {
            runLength = 0;
        }
    }
    if (bestLength < 4 * window)
        return t;
    const size_t first = bestFirst + window;
    const size_t last = std::min(bestFirst + bestLength - window, first + size_t(rate));
    t.samples = int(bestLength - 2 * window);
    double best = 0;
    for (int f = 100; f <= 5000; ++f) {
        const double coeff = 2 * std::cos(2 * M_PI * f / rate);
        double s1 = 0, s2 = 0;
        for (size_t i = first; i < last; ++i) {
            const double s0 = left[i] + coeff * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
        if (power > best) {
            best = power;
            t.frequency = f;
        }
    }
    return t;
}

inline std::vector<qint16> leftChannel(const QByteArray &pcm)
{
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    std::vector<qint16> left;
    for (int i = 0; i + 1 < pcm.size() / 2; i += 2)
        left.push_back(s[i]);
    return left;
}
