#pragma once

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <vector>

// The tone in interleaved 16-bit stereo PCM: the strongest frequency of
// the left channel (Goertzel power, 100-5000 Hz in 1 Hz steps) over at most
// a second of the stretch louder than a tenth of the peak (less 20 ms at
// each end), and that stretch's length in samples. A short gap or a
// glitch in the sound (a busy machine's player) hardly moves the peak.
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
    t.samples = int(last - first);
    last = std::min(last, first + size_t(rate));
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
