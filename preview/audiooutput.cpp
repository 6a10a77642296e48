/*
 * Plays PCM in pull mode: writeAudio() appends to a buffer, and the QAudioOutput started on this
 * device fetches it through readData(). Too little data suspends the output, and enough new data
 * resumes it. Until init() has succeeded there is no output, and start, write, flush and stop
 * leave playback alone. The preferred device name and the write counter are shared by the whole
 * process.
 */
#include "preview/audiooutput.h"

#include "core/logger.h"

#include <QAudioOutput>
#include <QMutex>

#include <atomic>
#include <cmath>
#include <cstring>

namespace {

QMutex deviceMutex;
QString preferredDeviceName;
std::atomic<int> writes{0};

} // namespace

namespace AirPlay {

AudioOutput::AudioOutput(QObject *parent) : QIODevice(parent) {}

AudioOutput::~AudioOutput()
{
    // Stops here, while m_buffer still exists: the QAudioOutput is a child and is deleted only by
    // the QObject base destructor, after this class's members are gone.
    stop();
}

void AudioOutput::setPreferredDevice(const QString &name)
{
    QMutexLocker lock(&deviceMutex);
    preferredDeviceName = name;
}

QString AudioOutput::preferredDevice()
{
    QMutexLocker lock(&deviceMutex);
    return preferredDeviceName;
}

int AudioOutput::writeCount()
{
    return writes;
}

QAudioDeviceInfo AudioOutput::chooseDevice()
{
    const QString name = preferredDevice();
    if (!name.isEmpty()) {
        const QList<QAudioDeviceInfo> devices = QAudioDeviceInfo::availableDevices(QAudio::AudioOutput);
        for (const QAudioDeviceInfo &device : devices) {
            if (device.deviceName() == name)
                return device;
        }
        LOG_WARN() << "AirPlay::AudioOutput" << "no playback device" << name << "- using the default";
    }
    return QAudioDeviceInfo::defaultOutputDevice();
}

void AudioOutput::init(int bits, int channels, int sampleRate)
{
    LOG_DEBUG() << "AirPlay::AudioOutput::init" << "bits" << bits << " channels " << channels << "samplerate"
                << sampleRate;
    if (m_initialized) {
        LOG_DEBUG() << "######audio m_initialized!";
        return;
    }
    if (bits != 16) {
        LOG_DEBUG() << "######audio bits != 16!";
        return;
    }
    m_format.setSampleSize(16);
    m_format.setChannelCount(channels);
    m_format.setSampleRate(sampleRate);
    m_format.setCodec(QStringLiteral("audio/pcm"));
    m_format.setByteOrder(QAudioFormat::LittleEndian);
    m_format.setSampleType(QAudioFormat::SignedInt);
    const QAudioDeviceInfo device = chooseDevice();
    // On failure m_initialized stays false and no output is made, so a later init() may try again.
    if (device.isNull() || !device.isFormatSupported(m_format)) {
        LOG_DEBUG() << "######audio Format not supported!";
        return;
    }
    m_device = device;
    createOutput();
    m_initialized = true;
}

void AudioOutput::createOutput()
{
    bool wasRunning = false;
    if (m_output) {
        wasRunning = m_output->state() != QAudio::StoppedState;
        // The old output is stopped before its buffer is emptied and this device closed, so it no
        // longer pulls from either.
        m_output->stop();
        m_buffer.clear();
        close();
        delete m_output;
        m_output = nullptr;
    }
    m_output = new QAudioOutput(m_device, m_format, this);
    connect(m_output, &QAudioOutput::notify, this, &AudioOutput::notified);
    connect(m_output, &QAudioOutput::stateChanged, this, &AudioOutput::stateChanged);
    if (wasRunning)
        start();
}

void AudioOutput::startSuspended()
{
    // The device has to be open for reading before the output starts pulling from it. Suspending
    // right after the start holds playback back until writeAudio() has gathered BufferLimit bytes.
    open(QIODevice::ReadOnly);
    m_buffer.clear();
    m_output->start(this);
    m_output->suspend();
}

void AudioOutput::start()
{
    if (m_output && m_output->state() == QAudio::StoppedState)
        startSuspended();
}

QAudio::State AudioOutput::state() const
{
    return m_output ? m_output->state() : QAudio::StoppedState;
}

void AudioOutput::writeAudio(const QByteArray &pcm)
{
    const int calls = ++writes;
    if (!m_output || m_output->state() == QAudio::StoppedState) {
        // Logs only at every 50th call, counted over all sessions of the process.
        if (calls % 50 == 0) {
            if (m_output)
                LOG_DEBUG() << "######audio fail :" << int(m_output->state());
            else
                LOG_DEBUG() << "######audio fail :null";
        }
        return;
    }
    m_buffer.append(pcm);
    // Exactly 98304 bytes are still kept; one more drops the whole buffer, the packet just
    // appended included, and flush() leaves the output suspended to fill up again.
    if (m_buffer.size() > 3 * BufferLimit) {
        flush();
        return;
    }
    if (m_output->state() == QAudio::SuspendedState && m_buffer.size() >= BufferLimit)
        m_output->resume();
}

void AudioOutput::flush()
{
    if (!m_output)
        return;
    if (m_output->state() != QAudio::StoppedState) {
        m_output->stop();
        m_buffer.clear();
        close();
    }
    m_output->reset();
    if (m_output->state() == QAudio::StoppedState)
        startSuspended();
}

void AudioOutput::stop()
{
    // The output object is kept, so start() can use it again.
    if (m_output && m_output->state() != QAudio::StoppedState) {
        m_output->stop();
        m_buffer.clear();
        close();
    }
}

qint64 AudioOutput::bytesAvailable() const
{
    // The base class adds what QIODevice has already read ahead into its own buffer.
    return m_buffer.size() + QIODevice::bytesAvailable();
}

void AudioOutput::notified() {}

void AudioOutput::stateChanged(QAudio::State state)
{
    // Below 10922 bytes an underrun suspends the output, and writeAudio() resumes it at 32768; the
    // gap between the two limits avoids resuming on a few bytes only to run dry again.
    if (state == QAudio::IdleState && m_output && m_output->error() == QAudio::UnderrunError
        && m_buffer.size() < BufferLimit / 3)
        m_output->suspend();
}

qint64 AudioOutput::readData(char *data, qint64 maxSize)
{
    qint64 count = qMin<qint64>(maxSize, m_buffer.size());
    // Clearing the lowest bit rounds down to an even count: 4097 becomes 4096, and the odd byte
    // stays buffered for the next read.
    count &= ~qint64(1); // whole 16-bit samples
    if (count <= 0)
        return 0;
    memcpy(data, m_buffer.constData(), size_t(count));
    if (m_volumeDb != 0.0f) {
        // Decibels to an amplitude factor: -20 dB gives 0.1, so a sample of 12345 becomes 1234. As
        // this happens on reading, a new volume also applies to sound already buffered.
        const double gain = std::pow(10.0, double(m_volumeDb) * 0.05);
        qint16 *samples = reinterpret_cast<qint16 *>(data);
        for (qint64 i = 0; i < count / 2; ++i)
            samples[i] = qint16(std::trunc(samples[i] * gain));
    }
    m_buffer.remove(0, int(count));
    return count;
}

qint64 AudioOutput::writeData(const char *, qint64)
{
    return 0;
}

} // namespace AirPlay
