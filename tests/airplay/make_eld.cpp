// Encodes sound for test fixtures the way this program's sound sender does:
// interleaved 32-bit float stereo at 44100 Hz on standard input (from
// ffmpeg) becomes raw AAC-ELD access units in <out>, one after the other,
// with their lengths, one per line, in <out>.lengths (the receiver
// simulator's sound file format).
//
//   ffmpeg -f lavfi -i sine=frequency=1000:duration=2 -ac 2 -ar 44100 -f f32le - | make_eld out.eld

#include "engine/aaceldencoder.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_eld <out.eld> < f32le stereo 44100 Hz\n");
        return 2;
    }
    AacEldEncoder encoder;
    if (!encoder.open())
        return 1;
    FILE *frames = fopen(argv[1], "wb");
    FILE *lengths = fopen((std::string(argv[1]) + ".lengths").c_str(), "w");
    if (!frames || !lengths)
        return 1;
    std::vector<float> samples(4096 * 2);
    size_t got;
    while ((got = fread(samples.data(), sizeof(float) * 2, 4096, stdin)) > 0) {
        encoder.encodeChunk(samples.data(), int(got), 44100, 2, [] { return 100; },
                            [&](const uchar *unit, int length) {
                                fwrite(unit, 1, size_t(length), frames);
                                fprintf(lengths, "%d\n", length);
                            });
    }
    fclose(frames);
    fclose(lengths);
    return 0;
}
