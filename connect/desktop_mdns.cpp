/*
 * Finds receivers on the local network: a worker thread broadcasts a UDP probe, reads what comes
 * back and turns fitting replies into device entries. Each turn of run() looks at the pause flag
 * first, then reads, hands over a batch and probes again once the interval has passed. Other
 * threads steer the running loop through three atomic flags, and stopDiscovery() waits for the
 * loop to clear the stop flag on its way out.
 */
#include "connect/desktop_mdns.h"

#include "connect/cmdport.h"
#include "core/logger.h"
#include "platform/clock.h"

#include <QHostAddress>
#include <QMetaMethod>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <memory>

namespace {

const char kModelMarker[] = "TaveloBox880Max";

} // namespace

desktop_mdns::desktop_mdns() : desktop_mdns(Timing()) {}

desktop_mdns::desktop_mdns(const Timing &timing) : QThread(nullptr), m_timing(timing) {}

// stopDiscovery() returns once the loop has cleared its flags, but run() may still be destroying
// its socket then; wait() covers that rest before the members go.
desktop_mdns::~desktop_mdns()
{
    stopDiscovery();
    wait();
}

void desktop_mdns::startDiscovery()
{
    // Both flags are set before the thread starts, because run() tests them at once and would
    // otherwise leave without a single turn.
    m_stopRequest = false;
    m_running = true;
    start(QThread::InheritPriority);
}

// Takes effect at the loop's next check, so a probe burst under way is still finished. A caller
// that needs silence waits for pauseTaken().
void desktop_mdns::setPause(bool paused)
{
    m_paused = paused;
}

void desktop_mdns::stopDiscovery()
{
    if (!m_running)
        return;
    // The loop may be in one of its sleeps, so this can take a full idle sleep or longer. Calling
    // it from the discovery thread, for instance in a directly connected slot, would wait for
    // ever.
    m_stopRequest = true;
    while (m_stopRequest)
        QThread::msleep(20);
}

QByteArray desktop_mdns::discoveryProbe()
{
    QByteArray probe(50, '\0');
    // Bytes 12 to 15 hold the big-endian number, so 13 goes into the last of them.
    probe[15] = 13;
    static const char word[] = "FindTaveloBox";
    // Replaces 13 bytes by 13, which keeps the probe at 50 bytes.
    probe.replace(20, 13, word, 13);
    return probe;
}

std::optional<DeviceEntry> desktop_mdns::parseDiscoveryReply(const QByteArray &datagram, const QString &senderText,
                                                             bool *formatError)
{
    if (formatError)
        *formatError = false;
    if (datagram.size() > kMaxDatagramSize)
        return std::nullopt;
    // Only an IPv4 sender can be connected to. Cutting the text after its
    // last ':' gives the dotted form of an IPv4-mapped sender, but the last
    // group of a real IPv6 one.
    bool v4 = false;
    const QHostAddress sender(senderText);
    const quint32 senderV4 = sender.toIPv4Address(&v4);
    if (!v4)
        return std::nullopt;
    const QString text = cmdport::replyText(datagram);
    if (!text.contains(QLatin1String(kModelMarker)))
        return std::nullopt;

    // With six or more fields the capability is the sixth, with exactly five the fifth. Either way
    // field 1, the name, exists below.
    const QStringList fields = text.split(QLatin1Char(':'));
    QString capability;
    if (fields.size() >= 6)
        capability = fields.at(5);
    else if (fields.size() == 5)
        capability = fields.at(4);
    else
        return std::nullopt;

    // "x=1000000" gives the feature text "1000000", in which bit 24 is set. Anything after a
    // second '=' is dropped.
    const QStringList parts = capability.split(QLatin1Char('='));
    if (parts.size() < 2) {
        if (formatError)
            *formatError = true;
        return std::nullopt;
    }
    DeviceEntry entry;
    entry.name = fields.at(1).left(kMaxNameLength);
    entry.ip = QHostAddress(senderV4).toString();
    entry.feature = parts.at(1);
    return entry;
}

void desktop_mdns::sendProbe(QUdpSocket &socket, const QByteArray &probe)
{
    // A failed write (no route for the limited broadcast, a down interface)
    // is of no consequence: the next burst tries again.
    socket.writeDatagram(probe, QHostAddress(QHostAddress::Broadcast), kPort);
    socket.flush();
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            socket.writeDatagram(probe, entry.broadcast(), kPort);
            socket.flush();
        }
    }
}

void desktop_mdns::run()
{
    // Made here and not in the constructor, so that the socket belongs to the thread that uses it.
    const auto socket = std::make_unique<QUdpSocket>();
    if (!socket->bind(QHostAddress::Any, kPort, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        LOG_DEBUG() << "desktop_mdns::run" << "bind failed" << socket->errorString();
    }
    const QByteArray probe = discoveryProbe();
    const QMetaMethod notifySignal = QMetaMethod::fromSignal(&desktop_mdns::notifyResults);
    bool sentOnce = false;
    quint32 lastSend = 0;
    bool pauseSeen = false;

    while (m_running && !m_stopRequest) {
        if (m_paused) {
            // Announces a pause once, not again at every paused turn.
            if (!pauseSeen) {
                pauseSeen = true;
                emit pauseTaken();
            }
            QThread::msleep(m_timing.pausedSleepMs);
            continue;
        }
        pauseSeen = false;

        auto batch = std::make_unique<DeviceBatch>();
        for (int read = 0; read < kMaxDatagramsPerTurn && socket->hasPendingDatagrams(); ++read) {
            // A pause or stop ends the reading early, but entries already collected are still
            // handed over below.
            if (m_paused || !m_running || m_stopRequest)
                break;
            // A datagram longer than any reply is taken off the socket unread.
            const bool tooLong = socket->pendingDatagramSize() > kMaxDatagramSize;
            const QNetworkDatagram datagram = socket->receiveDatagram(tooLong ? 0 : kMaxDatagramSize);
            if (tooLong)
                continue;
            bool formatError = false;
            const auto entry =
                parseDiscoveryReply(datagram.data(), datagram.senderAddress().toString(), &formatError);
            if (entry) {
                batch->append(*entry);
            } else if (formatError) {
                LOG_DEBUG() << "the mdns format is error !";
            }
        }
        // Ownership goes with the signal; with no receiver at all the batch
        // would have no owner, so it is dropped here instead.
        if (!batch->isEmpty() && isSignalConnected(notifySignal))
            emit notifyResults(batch.release());

        const quint32 now = plat::tickCountMs();
        // The unsigned difference stays right when the tick count wraps: from 4294967000 to 704 is
        // 1000 ms. With an interval of 4000, a difference of 4000 still waits and 4001 sends.
        if (sentOnce && now - lastSend <= quint32(m_timing.probeIntervalMs)) {
            QThread::msleep(m_timing.idleSleepMs);
            continue;
        }
        sendProbe(*socket, probe);
        sentOnce = true;
        lastSend = plat::tickCountMs();
    }
    // m_running goes first: clearing m_stopRequest releases stopDiscovery(), and a later stop must
    // then find the loop ended instead of waiting for it.
    m_running = false;
    m_stopRequest = false;
}
