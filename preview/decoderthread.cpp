/*
 * Carries encoded pictures from the thread calling pushData() to the loop in run(), which decodes,
 * paces and then emits or drops them. A new configuration is only stored at first; the next
 * pushData() applies it before numbering and queueing its packet. Stopping needs both the flag and
 * the closed queue, since a blocked take() does not look at the flag.
 */
#include "preview/decoderthread.h"

#include "core/logger.h"
#include "platform/clock.h"

decoderThread::decoderThread(QObject *parent) : QThread(parent) {}

decoderThread::~decoderThread()
{
    stop();
}

void decoderThread::setCodecParam(const uint8_t *data, size_t size)
{
    m_dropCounter = DroppedAfterConfiguration;
    const QByteArray config(reinterpret_cast<const char *>(data), int(size));
    // Compared before m_config is overwritten: an identical configuration restarts the drop count
    // but leaves decoder and queue alone.
    if (config != m_config)
        m_codecChanged = true;
    LOG_DEBUG() << "AirPlay reset codec parameter";
    m_config = config;
}

void decoderThread::pushData(const uint8_t *data, size_t size)
{
    if (m_codecChanged) {
        m_queue.clear();
        m_decoder.setCodecParam(m_config);
        m_codecChanged = false;
    }
    Packet packet{QByteArray(reinterpret_cast<const char *>(data), int(size)), m_nextNumber++};
    if (m_packetObserver)
        m_packetObserver(packet.number);
    m_queue.put(std::move(packet));
}

void decoderThread::setPacketObserver(std::function<void(qint64)> observer)
{
    m_packetObserver = std::move(observer);
}

void decoderThread::closeQueue()
{
    m_queue.close();
}

void decoderThread::stop()
{
    m_stop = true;
    m_queue.close();
    wait();
}

void decoderThread::run()
{
    while (!m_stop) {
        const quint32 start = plat::tickCountMs();
        std::optional<Packet> packet = m_queue.take();
        if (!packet || m_stop)
            break;
        if (!m_decoder.decode(packet->data, packet->number))
            continue;
        ++m_decoded;
        const AVFrame *frame = m_decoder.frame();
        // With packets waiting, at most one picture per 10 ms.
        const quint32 spent = plat::tickCountMs() - start;
        // The time includes the wait in take(): 4 ms spent adds a 6 ms sleep, 10 ms or more adds
        // none.
        if (spent >= 1 && spent <= 9)
            QThread::msleep(10 - spent);
        // The counter stays at 0 once the dropped pictures are through.
        int left = m_dropCounter.load();
        // setCodecParam() may reset the counter meanwhile; the exchange then fails and reloads
        // `left` instead of overwriting the new count. `left` keeps the value before the
        // decrement, so 5 to 1 drop and 0 shows.
        while (left > 0 && !m_dropCounter.compare_exchange_weak(left, left - 1)) {
        }
        if (left <= 0) {
            if (frame->width > 0 && frame->height > 0)
                emit RenderFrame(frame);
        } else {
            LOG_DEBUG() << "drop frame " << left - 1;
        }
    }
}
