#pragma once

#include <QByteArray>

#include <cmath>
#include <vector>

// The tone in interleaved 16-bit stereo PCM: the left channel's frequency
// from its zero crossings over the stretch louder than a tenth of the peak
// (less 20 ms at each end), and that stretch's length in samples.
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
    size_t first = 0, last = left.size();
    while (first < last && std::abs(int(left[first])) < t.peak / 10)
        ++first;
    while (last > first && std::abs(int(left[last - 1])) < t.peak / 10)
        --last;
    const size_t margin = size_t(rate / 50);
    if (last < first + 4 * margin)
        return t;
    first += margin;
    last -= margin;
    int crossings = 0;
    size_t firstCrossing = 0, lastCrossing = 0;
    for (size_t i = first + 1; i < last; ++i) {
        if ((left[i - 1] < 0) != (left[i] < 0)) {
            if (crossings == 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    t.samples = int(last - first);
    if (crossings >= 3)
        t.frequency = (crossings - 1) / 2.0 * rate / double(lastCrossing - firstCrossing);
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
