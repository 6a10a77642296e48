/*
 * Carries each chunk through the resampler into m_fifo, takes whole frames from there, scales them
 * and passes them to encodeFrame, which calls the sink. open() has to succeed first; until then
 * encodeChunk drops its input. All-zero frames go through a small state machine: they are encoded
 * while the output settles, then recorded for one cycle, then compared for another, and after that
 * answered from the recording without running fdk-aac. The first frame that is not silent calls
 * leaveSilence, which brings fdk-aac's state up to date before that frame is encoded.
 */
#include "engine/aaceldencoder.h"

#include "core/logger.h"

#include <fdk-aac/aacenc_lib.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstring>

namespace {

// The largest access unit fdk-aac writes for one frame of two channels.
constexpr int MaxAccessUnit = 6144 / 8 * AacEldEncoder::Channels;

// A buffer description for fdk-aac that holds one buffer. The description
// points into this object, which stays where it is while the call runs.
struct SingleBuffer {
    SingleBuffer(void *data, INT identifier, INT size, INT elementSize)
        : data(data), identifier(identifier), size(size), elementSize(elementSize)
    {
        std::memset(&desc, 0, sizeof desc);
        desc.numBufs = 1;
        desc.bufs = &this->data;
        desc.bufferIdentifiers = &this->identifier;
        desc.bufSizes = &this->size;
        desc.bufElSizes = &this->elementSize;
    }
    // A copied desc would still point at the members of the object it was copied from.
    SingleBuffer(const SingleBuffer &) = delete;
    SingleBuffer &operator=(const SingleBuffer &) = delete;

    void *data;
    INT identifier;
    INT size;
    INT elementSize;
    AACENC_BufDesc desc;
};

} // namespace

AacEldEncoder::AacEldEncoder() = default;

AacEldEncoder::~AacEldEncoder()
{
    if (m_encoder)
        aacEncClose(&m_encoder);
    if (m_resampler)
        swr_free(&m_resampler);
}

bool AacEldEncoder::open()
{
    // A second call keeps the running encoder and its state.
    if (m_encoder)
        return true;
    if (aacEncOpen(&m_encoder, 0, Channels) != AACENC_OK) {
        LOG_WARN() << "AacEldEncoder::open" << "aacEncOpen failed";
        m_encoder = nullptr;
        return false;
    }
    const struct {
        AACENC_PARAM param;
        UINT value;
    } settings[] = {
        {AACENC_AOT, AOT_ER_AAC_ELD},  // 39
        {AACENC_SAMPLERATE, SampleRate},
        {AACENC_CHANNELMODE, MODE_2},
        {AACENC_CHANNELORDER, 1},      // interleaved L R
        {AACENC_BITRATEMODE, 0},       // constant bit rate
        {AACENC_BITRATE, BitRate},
        {AACENC_GRANULE_LENGTH, FrameSamples},
        {AACENC_SBR_MODE, 0},
        {AACENC_TRANSMUX, TT_MP4_RAW},
        {AACENC_AFTERBURNER, 1},
    };
    for (const auto &s : settings) {
        if (aacEncoder_SetParam(m_encoder, s.param, s.value) != AACENC_OK) {
            LOG_WARN() << "AacEldEncoder::open" << "parameter refused" << int(s.param) << s.value;
            // aacEncClose also clears the handle, so encodeChunk stays inactive and a later open()
            // starts afresh.
            aacEncClose(&m_encoder);
            return false;
        }
    }
    AACENC_InfoStruct info;
    // A call with null arguments encodes nothing; it makes fdk-aac apply the parameters set above,
    // and only then does aacEncInfo describe the final setup. The frame length is compared because
    // every buffer and loop here counts on 480 samples per channel.
    if (aacEncEncode(m_encoder, nullptr, nullptr, nullptr, nullptr) != AACENC_OK
        || aacEncInfo(m_encoder, &info) != AACENC_OK || int(info.frameLength) != FrameSamples) {
        LOG_WARN() << "AacEldEncoder::open" << "encoder initialisation failed";
        aacEncClose(&m_encoder);
        return false;
    }
    m_config = QByteArray(reinterpret_cast<const char *>(info.confBuf), int(info.confSize));
    m_frame.resize(FrameSamples * Channels);
    m_output.resize(MaxAccessUnit);
    return true;
}

bool AacEldEncoder::createResampler(int rate, int channels)
{
    AVChannelLayout in;
    av_channel_layout_default(&in, channels);
    AVChannelLayout out = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, SampleRate, &in, AV_SAMPLE_FMT_FLT, rate, 0,
                            nullptr)
        < 0) {
        av_channel_layout_uninit(&in);
        return false;
    }
    av_channel_layout_uninit(&in);
    // Filter length 16, 2^10 phases, no linear interpolation, cutoff 0.8.
    av_opt_set_int(m_resampler, "filter_size", 16, 0);
    av_opt_set_int(m_resampler, "phase_shift", 10, 0);
    av_opt_set_int(m_resampler, "linear_interp", 0, 0);
    av_opt_set_double(m_resampler, "cutoff", 0.8, 0);
    // swr_init builds the filter from the options, so they have to be set before it. After a
    // failure swr_free nulls the pointer, and the next chunk tries again.
    if (swr_init(m_resampler) < 0) {
        swr_free(&m_resampler);
        return false;
    }
    return true;
}

void AacEldEncoder::encodeChunk(const float *samples, int frames, int rate, int channels, const VolumeReader &volume,
                                const FrameSink &sink)
{
    if (!m_encoder || !samples || frames <= 0 || rate <= 0 || channels < 1 || channels > 2)
        return;
    if (!m_resampler) {
        if (!createResampler(rate, channels)) {
            LOG_WARN() << "AacEldEncoder::encodeChunk" << "no resampler for" << rate << channels;
            return;
        }
        m_rate = rate;
        m_channels = channels;
    }
    if (rate != m_rate || channels != m_channels)
        return;

    // An upper bound that includes samples the resampler still holds from earlier chunks; the
    // number really written is got.
    const int capacity = swr_get_out_samples(m_resampler, frames);
    if (capacity <= 0)
        return;
    m_resampled.resize(size_t(capacity) * Channels);
    uint8_t *out[1] = {reinterpret_cast<uint8_t *>(m_resampled.data())};
    const uint8_t *in[1] = {reinterpret_cast<const uint8_t *>(samples)};
    const int got = swr_convert(m_resampler, out, capacity, in, frames);
    // Nothing may come out while the filter is still filling; the input stays in the resampler and
    // emerges with a later chunk.
    if (got <= 0)
        return;
    m_fifo.insert(m_fifo.end(), m_resampled.begin(), m_resampled.begin() + got * Channels);

    // Frames are only counted off inside the loop and erased once after it, so the rest moves a
    // single time. With 1100 stereo samples queued, two frames of 480 leave and 140 wait for the
    // next chunk.
    size_t consumed = 0;
    while (m_fifo.size() - consumed >= size_t(FrameSamples * Channels)) {
        // Asked for each frame, so a volume change takes effect within a chunk; without a reader
        // the gain is 1.
        const float gain = volumeGain(volume ? volume() : 100);
        const qint16 *src = m_fifo.data() + consumed;
        for (int i = 0; i < FrameSamples * Channels; ++i)
            m_frame[size_t(i)] = scaleSample(src[i], gain);
        consumed += size_t(FrameSamples * Channels);
        encodeFrame(m_frame.data(), sink);
    }
    m_fifo.erase(m_fifo.begin(), m_fifo.begin() + std::ptrdiff_t(consumed));
}

namespace {

// Silent frames encoded for real before the cycle is recorded: fdk-aac's
// output repeats after three in practice; a second's worth leaves room for
// a drained bit reservoir to fill up again.
constexpr int SilenceSettle = 2 * AacEldEncoder::silenceCycle();

// Only exact zeros count, because the recorded cycle stands for digital silence alone.
bool isSilent(const qint16 *frame, int count)
{
    for (int i = 0; i < count; ++i) {
        if (frame[i] != 0)
            return false;
    }
    return true;
}

} // namespace

// The frame is already scaled, so sound at volume 0 counts as silence too. The sink gets a pointer
// into m_cycle or m_output, which is good only during the call.
void AacEldEncoder::encodeFrame(const qint16 *frame, const FrameSink &sink)
{
    const bool silent = m_repeatSilence && isSilent(frame, FrameSamples * Channels);
    if (silent && m_cycleReady) {
        const QByteArray &unit = m_cycle[size_t(m_silenceOwed % silenceCycle())];
        // Counted even when the unit is empty, so that the position in the cycle keeps step with
        // the frames.
        ++m_silenceOwed;
        ++m_silenceRepeated;
        if (!unit.isEmpty() && sink)
            sink(reinterpret_cast<const uchar *>(unit.constData()), unit.size());
        return;
    }
    // Has to come before runEncoder: the catch-up frames belong ahead of this one in fdk-aac's
    // state, and they overwrite m_output.
    if (!silent)
        leaveSilence();
    const int bytes = runEncoder(frame);
    if (silent)
        noteSilentUnit(QByteArray(reinterpret_cast<const char *>(m_output.data()), bytes));
    if (bytes > 0 && sink)
        sink(m_output.data(), bytes);
}

int AacEldEncoder::runEncoder(const qint16 *frame)
{
    SingleBuffer in(const_cast<qint16 *>(frame), IN_AUDIO_DATA, FrameBytes, 2);
    SingleBuffer out(m_output.data(), OUT_BITSTREAM_DATA, INT(m_output.size()), 1);

    AACENC_InArgs inArgs;
    std::memset(&inArgs, 0, sizeof inArgs);
    // Counts the samples of both channels together, 960 for a frame.
    inArgs.numInSamples = FrameSamples * Channels;
    AACENC_OutArgs outArgs;
    std::memset(&outArgs, 0, sizeof outArgs);
    if (aacEncEncode(m_encoder, &in.desc, &out.desc, &inArgs, &outArgs) != AACENC_OK || outArgs.numOutBytes <= 0)
        return 0;
    return outArgs.numOutBytes;
}

// silenceCycle() is 49, so SilenceSettle is 98: silent frames 1 to 98 are ignored, 99 to 147 are
// recorded as positions 0 to 48, and 148 to 196 are compared with them. If all match, frame 197 is
// the first one answered from m_cycle, starting at index 0.
void AacEldEncoder::noteSilentUnit(const QByteArray &unit)
{
    ++m_silentRun;
    const int position = m_silentRun - SilenceSettle - 1;
    if (position < 0)
        return;
    const int cycle = silenceCycle();
    if (position < cycle) {
        m_cycle.push_back(unit);
        return;
    }
    if (unit != m_cycle[size_t(position % cycle)]) {
        // Not settled after all: record again from the next frame.
        m_cycle.clear();
        m_silentRun = SilenceSettle;
        return;
    }
    if (position == 2 * cycle - 1) {
        m_cycleReady = true;
        m_silenceOwed = 0;
    }
}

void AacEldEncoder::leaveSilence()
{
    if (m_cycleReady) {
        std::vector<qint16> zeros(size_t(FrameSamples * Channels), 0);
        // Whole cycles leave the state unchanged, so only the remainder is run: after 100 repeated
        // frames, 100 % 49 = 2. The access units are discarded, since the sink has already had
        // them from the recording.
        for (qint64 i = m_silenceOwed % silenceCycle(); i > 0; --i)
            runEncoder(zeros.data());
    }
    m_cycleReady = false;
    m_cycle.clear();
    m_silentRun = 0;
    m_silenceOwed = 0;
}

// Volume 100 gives 0 dB and a gain of 1, 50 gives -15 dB and about 0.178. Volume 0 falls to -144
// dB, where even a full-scale sample truncates to 0.
float AacEldEncoder::volumeGain(int volume)
{
    float level = float(volume) * 30.0f / 100.0f - 30.0f;
    if (level <= -30.0f)
        level = -144.0f;
    return powf(10.0f, level * 0.05f);
}

// The limits are checked before the cast, because converting a float outside the 16-bit range is
// undefined. 20000 x 2 gives 32767, and -3 x 0.5 gives -1.
qint16 AacEldEncoder::scaleSample(qint16 sample, float gain)
{
    const float product = float(sample) * gain;
    if (product >= 32767.0f)
        return 32767;
    if (product <= -32768.0f)
        return -32768;
    return qint16(product); // truncates towards zero
}

// Works in place; count is the number of single samples, not of frames.
void AacEldEncoder::applyGainDb(qint16 *samples, int count, float dB)
{
    const float gain = powf(10.0f, dB * 0.05f);
    for (int i = 0; i < count; ++i)
        samples[i] = scaleSample(samples[i], gain);
}
