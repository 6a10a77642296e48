/*
 * Runs one sound-sending session. startRecorder launches doWork on a private thread, which creates
 * recorder and encoder and then records, each callback feeding the encoder's queue; the encoder's
 * worker sends its output through sendData. m_partsMutex guards the two parts, because doWork
 * creates and destroys them while other threads pause or stop. The socket, sequence number and
 * datagram belong to the worker's thread and so need no lock.
 */
#include "engine/desktop_audio.h"

#include "core/logger.h"
#include "engine/audiorecorder.h"
#include "engine/desktop_audio_encoder.h"
#include "platform/clock.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QUdpSocket>

#include <cstring>

desktop_audio::desktop_audio(const QString &address, int port, const AudioTiming &timing)
    : m_address(address), m_port(port), m_timing(timing)
{
}

desktop_audio::~desktop_audio()
{
    if (m_running)
        stopRecorder();
    m_thread.join();
}

void desktop_audio::startRecorder()
{
    QMutexLocker lock(&m_mutex);
    if (m_thread.exists())
        return; // one run per object
    m_stop = 0;
    m_running = 1;
    QMutexLocker startLock(&m_startMutex);
    m_thread.launch(this, &desktop_audio::doWork, QThread::HighestPriority);
    QDeadlineTimer deadline(m_timing.startWaitMs);
    // The flag is tested under the mutex, so a report made before this wait is not lost and a
    // spurious wake waits again. After the deadline the call returns although the thread may still
    // be starting.
    while (!m_startReported && !deadline.hasExpired())
        m_startCondition.wait(&m_startMutex, deadline);
}

void desktop_audio::requestStop()
{
    if (!m_running)
        return;
    // Raised before the lock is taken: if the recorder does not exist yet, doWork finds the flag
    // when it creates it.
    m_stop = 1;
    QMutexLocker parts(&m_partsMutex);
    if (m_recorder)
        m_recorder->requestStop();
}

void desktop_audio::stopRecorder()
{
    QMutexLocker lock(&m_mutex);
    if (!m_running)
        return;
    requestStop();
    // The recording may have ended by itself (the sound server went) just
    // after running was seen: then nobody clears the stop raised here.
    stopLoopAndWait(m_stop, m_running);
}

void desktop_audio::pauseRecorder()
{
    QMutexLocker parts(&m_partsMutex);
    if (m_encoder)
        m_encoder->setPaused(true);
}

void desktop_audio::resumeRecorder()
{
    QMutexLocker parts(&m_partsMutex);
    if (m_encoder)
        m_encoder->setPaused(false);
}

void desktop_audio::doWork()
{
    QThread::currentThread()->setPriority(QThread::HighestPriority);
    desktop_audio_encoder *encoder = nullptr;
    AudioRecorder *recorder = nullptr;
    {
        QMutexLocker parts(&m_partsMutex);
        m_recorder = std::make_unique<AudioRecorder>();
        m_encoder = std::make_unique<desktop_audio_encoder>(this, m_recorder.get(), m_timing.encoderIdleMs);
        recorder = m_recorder.get();
        encoder = m_encoder.get();
        if (m_stop)
            recorder->requestStop();
    }
    encoder->start();
    QThread::msleep(50);
    {
        QMutexLocker startLock(&m_startMutex);
        m_startReported = true;
        m_startCondition.wakeAll();
    }
    // The callback holds a plain pointer, valid because the encoder is destroyed only after
    // record() has returned.
    recorder->setCallback([encoder](const char *data, int bytes, int, int) { encoder->append(data, bytes); });
    recorder->record();
    encoder->stop();
    {
        QMutexLocker parts(&m_partsMutex);
        // The encoder goes first, as it holds a plain pointer to the recorder.
        m_encoder.reset();
        m_recorder.reset();
    }
    m_stop = 0;
    m_running = 0;
}

void desktop_audio::openSocket()
{
    m_socket = std::make_unique<QUdpSocket>();
    m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 1024);
}

void desktop_audio::closeSocket()
{
    m_socket.reset();
}

void desktop_audio::writeHeader(uchar *header, quint16 sequence, quint32 tickMs)
{
    header[0] = 0x80;
    header[1] = 0x60;
    // High byte first: sequence 258 is written as 1, 2.
    header[2] = uchar(sequence >> 8);
    header[3] = uchar(sequence);
    header[4] = uchar(tickMs >> 24);
    header[5] = uchar(tickMs >> 16);
    header[6] = uchar(tickMs >> 8);
    header[7] = uchar(tickMs);
    header[8] = 1;
    header[9] = header[10] = header[11] = 0;
}

void desktop_audio::sendData(const uchar *frame, int length)
{
    if (!m_socket || length <= 0 || length > MaxFrame)
        return;
    writeHeader(m_datagram, m_sequence, plat::tickCountMs());
    std::memcpy(m_datagram + HeaderSize, frame, size_t(length));
    m_socket->writeDatagram(reinterpret_cast<const char *>(m_datagram), HeaderSize + length, m_address,
                            quint16(m_port));
    // Counts up after each write, whatever its result, and wraps from 65535 to 0.
    ++m_sequence;
}
