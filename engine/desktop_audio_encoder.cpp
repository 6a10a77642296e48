/*
 * Moves recorded sound from the capture thread to the sender. append fills a bounded queue under
 * the mutex; run takes chunks off it, encodes them and passes each unit to the owner. The chunk
 * size and format come from what the recorder last reported, not from the queue itself.
 */
#include "engine/desktop_audio_encoder.h"

#include "core/logger.h"
#include "engine/aaceldencoder.h"
#include "engine/audiorecorder.h"
#include "engine/castingsettings.h"
#include "engine/desktop_audio.h"

#include <QThread>

#include <cstring>
#include <vector>

namespace {
constexpr int ChunkBufferSize = 65536;
} // namespace

desktop_audio_encoder::desktop_audio_encoder(desktop_audio *owner, const AudioRecorder *recorder, int idleMs)
    : m_owner(owner), m_recorder(recorder), m_idleMs(idleMs)
{
}

desktop_audio_encoder::~desktop_audio_encoder()
{
    stop();
}

void desktop_audio_encoder::append(const char *data, int bytes)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(data, bytes);
    if (m_queue.size() > MaxQueueBytes) {
        // Whole stereo float frames off the front, so the rest stays aligned.
        const int excess = m_queue.size() - MaxQueueBytes;
        // Rounds up to 8 bytes, two 4-byte floats: an excess of 9 removes 16.
        m_queue.remove(0, (excess + 7) / 8 * 8);
    }
}

int desktop_audio_encoder::queuedBytes()
{
    QMutexLocker lock(&m_mutex);
    return m_queue.size();
}

void desktop_audio_encoder::run()
{
    m_owner->openSocket();
    AacEldEncoder encoder;
    const bool ready = encoder.open();
    std::vector<char> chunk(ChunkBufferSize);
    const auto volume = [] { return readVolume(); };
    const auto send = [this](const uchar *unit, int length) { m_owner->sendData(unit, length); };

    while (isWorking()) {
        const int rate = m_recorder->lastSampleRate();
        const int channels = m_recorder->lastChannels();
        int n = qMin(m_recorder->lastByteCount(), ChunkBufferSize);
        if (channels > 0)
            n -= n % (channels * 4);
        if (n <= 0 || channels <= 0 || queuedBytes() < n) {
            QThread::msleep(ulong(m_idleMs));
            continue;
        }
        while (isWorking()) {
            {
                QMutexLocker lock(&m_mutex);
                if (m_queue.size() < n)
                    break;
                std::memcpy(chunk.data(), m_queue.constData(), size_t(n));
                m_queue.remove(0, n);
            }
            // Tested after the chunk has left the queue, so the queue keeps draining while paused
            // or when the encoder did not open.
            if (m_paused || !ready)
                continue;
            encoder.encodeChunk(reinterpret_cast<const float *>(chunk.data()), n / (channels * 4), rate, channels,
                                volume, send);
        }
    }
    m_owner->closeSocket();
}
