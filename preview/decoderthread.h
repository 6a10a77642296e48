#pragma once

#include "preview/boundedblockingqueue.h"
#include "preview/h264decoder.h"

#include <QByteArray>
#include <QThread>

#include <atomic>
#include <functional>

extern "C" {
#include <libavutil/frame.h>
}

// The preview's decoding thread. The stream server's thread hands it codec
// configurations and encoded pictures; it decodes them in order and hands
// every picture it may show to `RenderFrame`, directly on this thread.
//
// Between the two threads sits a queue of 5 packets: while it is full the
// stream server's thread waits in pushData(), stops reading the socket, and
// TCP slows the sender down. After every codec configuration the first 5
// decoded pictures are dropped (the sender's encoder starts over with them),
// and with packets waiting at most one picture is handled per 10 ms.
class decoderThread : public QThread {
    Q_OBJECT
public:
    static constexpr int QueueCapacity = 5;
    static constexpr int DroppedAfterConfiguration = 5;

    explicit decoderThread(QObject *parent = nullptr);
    // stop()s the thread.
    ~decoderThread() override;

    // Stream server's thread. A configuration that differs from the stored
    // one (or the first) reopens the decoder before the next picture, and
    // the pictures still queued for the old one are dropped.
    void setCodecParam(const uint8_t *data, size_t size);
    // Stream server's thread: queues a copy; waits while 5 are queued.
    // Returns at once, dropping the packet, once the queue is closed.
    void pushData(const uint8_t *data, size_t size);

    // Makes a waiting pushData() return, now and from now on (first step of
    // a shutdown, before the stream server is told to let go).
    void closeQueue();
    // Ends the decoding loop and waits for it; closes the queue first.
    void stop();

    // The number of pictures the decoder put out (shown and dropped).
    int decodedFrames() const { return m_decoded; }
    int decoderOpens() const { return m_decoder.openCount(); }
    int queued() const { return m_queue.size(); }

    // Optional: each packet's number as pushData() queues it (the packet's
    // last byte has arrived), on the stream server's thread.
    void setPacketObserver(std::function<void(qint64 number)> observer);

signals:
    // A picture to show (width and height positive); the frame is valid
    // during the call only. Connect directly.
    void RenderFrame(const AVFrame *frame);

protected:
    void run() override;

private:
    struct Packet {
        QByteArray data;
        qint64 number = 0;
    };

    BoundedBlockingQueue<Packet> m_queue{QueueCapacity};
    H264Decoder m_decoder;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_dropCounter{DroppedAfterConfiguration};
    std::atomic<int> m_decoded{0};

    // The stream server thread's own.
    QByteArray m_config;
    bool m_codecChanged = true;
    qint64 m_nextNumber = 0;
    std::function<void(qint64)> m_packetObserver;
};
