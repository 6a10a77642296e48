#pragma once

#include "engine/ownthread.h"

#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class AudioRecorder;
class QUdpSocket;
class desktop_audio_encoder;

// The sound sender's waits; tests shorten them.
struct AudioTiming {
    int startWaitMs = 1000;  // startRecorder waits this long for the capture to run
    int encoderIdleMs = 20;  // the encoder's nap when nothing is queued
};

// Carries the computer's sound to the receiver during a cast: captures it
// (AudioRecorder, on this object's private thread), encodes it to AAC-ELD
// (desktop_audio_encoder, a worker of its own) and sends every access unit
// as one UDP datagram to the receiver's data port: a 12-byte header (0x80,
// 0x60, a big-endian sequence number counting from 0, the big-endian
// millisecond tick, 1, three zero bytes) and the access unit.
class desktop_audio : public QObject {
    Q_OBJECT
public:
    static constexpr int HeaderSize = 12;
    static constexpr int MaxFrame = 2048 - HeaderSize; // longer access units are not sent

    desktop_audio(const QString &address, int port, const AudioTiming &timing = AudioTiming());
    ~desktop_audio() override;

    // Starts the capture thread (at the highest priority) and waits at most
    // startWaitMs until capture and encoder run.
    void startRecorder();
    // Ends the capture (devices restored) and returns once it has ended.
    void stopRecorder();
    // Asks the capture to end and returns at once.
    void requestStop();
    // Capture goes on; the sound is dropped instead of sent.
    void pauseRecorder();
    void resumeRecorder();

    // The encoder worker's side, all on the worker's thread: the socket is
    // created there, used there and deleted there.
    void openSocket();
    void closeSocket();
    void sendData(const uchar *frame, int length);

    static void writeHeader(uchar *header, quint16 sequence, quint32 tickMs);

public slots:
    void doWork();

private:
    QHostAddress m_address;
    int m_port;
    AudioTiming m_timing;
    OwnThread m_thread;
    QMutex m_mutex; // startRecorder / stopRecorder
    QMutex m_startMutex;
    QWaitCondition m_startCondition;
    bool m_startReported = false;
    QMutex m_partsMutex; // the two parts below against pause and stop from other threads
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<desktop_audio_encoder> m_encoder;
    std::atomic<int> m_running{0};
    std::atomic<int> m_stop{0};

    // Encoder worker's thread only.
    std::unique_ptr<QUdpSocket> m_socket;
    quint16 m_sequence = 0;
    uchar m_datagram[2048];
};
