/*
 * Polls a UDP socket on its own thread and turns an accepted stop message into signalNotifyStatus.
 * run() reads datagrams and passes them to handleDatagram, which checks sender, then size, then
 * parses line by line. The atomics m_running and m_stop carry the shutdown handshake: stopReceiver
 * clears the first and waits until run() clears the second. Signals sent from run() are emitted on
 * the listener's thread.
 */
#include "connect/localconmunicationreceiver.h"

#include "connect/cmdport.h"
#include "core/logger.h"
#include "core/networkjson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <memory>

LocalConmunicationReceiver::LocalConmunicationReceiver() : LocalConmunicationReceiver(Timing()) {}

LocalConmunicationReceiver::LocalConmunicationReceiver(const Timing &timing) : QThread(nullptr), m_timing(timing)
{
}

LocalConmunicationReceiver::~LocalConmunicationReceiver()
{
    stopReceiver();
    // stopReceiver returns once m_stop is cleared, slightly before run() itself returns; a QThread
    // must not be destroyed until its thread has ended.
    wait();
}

const QStringList &LocalConmunicationReceiver::localCommandNames()
{
    static const QStringList names{QStringLiteral("stopRunning")};
    return names;
}

void LocalConmunicationReceiver::startReceiver()
{
    // Both flags are set before the thread starts; with m_running still 0, run() would leave its
    // loop at once.
    m_stop = 0;
    m_running = 1;
    start(QThread::InheritPriority);
}

void LocalConmunicationReceiver::stopReceiver()
{
    // Without a running listener nobody would clear m_stop, and the loop below would never end.
    if (!m_running)
        return;
    // Must precede clearing m_running: run() could otherwise finish and reset m_stop first, and
    // setting it afterwards would wait forever. For the same reason this must not be called on the
    // listener's own thread.
    m_stop = 1;
    m_running = 0;
    while (m_stop)
        QThread::msleep(20);
}

void LocalConmunicationReceiver::dealStopRunning(const QVariantMap &message)
{
    Q_UNUSED(message);
    emit signalNotifyStatus(STATUS_EXIT);
}

bool LocalConmunicationReceiver::isOwnAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    // The flag is also true for a plain IPv4 address. A socket bound to Any may report IPv4
    // senders in mapped form, which would not pass the checks below as they stand.
    const QHostAddress plain = mapped ? QHostAddress(v4) : address;
    if (plain.isLoopback())
        return true;
    // Asked anew for each call, so addresses gained or lost while running are respected.
    const QList<QHostAddress> own = QNetworkInterface::allAddresses();
    for (const QHostAddress &a : own) {
        if (a.isEqual(plain, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void LocalConmunicationReceiver::handleDatagram(const QByteArray &datagram, const QHostAddress &sender)
{
    // Anyone on the network could otherwise make the client quit; and a
    // stranger's datagrams must not fill the log either, so nothing of one
    // is written before its sender passed.
    if (!isOwnAddress(sender)) {
        LOG_WARN() << "LocalConmunicationReceiver::run" << "ignored a message from" << sender.toString();
        return;
    }
    if (datagram.size() > kMaxDatagramSize) {
        LOG_WARN() << "LocalConmunicationReceiver::run" << "ignored a datagram of" << datagram.size() << "bytes";
        return;
    }
    qDebug() << "LocalConmunicationReceiver::run" << "data:" << datagram.left(kLoggedPrefix);
    const QStringList lines = cmdport::replyText(datagram).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        QJsonParseError error{};
        const QJsonDocument doc = networkjson::parse(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            LOG_ERROR() << "JsonParseError::" << int(error.error);
            LOG_ERROR() << line.left(kLoggedPrefix);
            continue;
        }
        if (!doc.isObject()) {
            LOG_ERROR() << "Json is Null";
            LOG_ERROR() << line.left(kLoggedPrefix);
            continue;
        }
        const QJsonObject object = doc.object();
        for (const QString &name : localCommandNames()) {
            // Only null counts as absent: {"stopRunning": false} still emits STATUS_EXIT.
            if (!object.contains(name) || object.value(name).isNull())
                continue;
            LOG_INFO() << "LocalConmunicationReceiver::run" << "Message: " << line.left(kLoggedPrefix);
            if (name == QLatin1String("stopRunning"))
                emit signalNotifyStatus(STATUS_EXIT);
        }
    }
}

void LocalConmunicationReceiver::run()
{
    // Created here, not in the constructor, so that the socket belongs to the thread that uses it.
    auto socket = std::make_unique<QUdpSocket>();
    const auto mode = QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint;
    if (!socket->bind(QHostAddress::Any, m_timing.port, mode)) {
        // Not fatal: the listener then simply never hears anything.
        LOG_WARN() << "LocalConmunicationReceiver::run" << "cannot listen on" << m_timing.port << socket->errorString();
    } else {
        emit listening();
    }
    while (m_running) {
        if (m_pause) {
            QThread::msleep(quint32(m_timing.pausedSleepMs));
            continue;
        }
        // The cap and the m_running test keep a flood from holding up stopReceiver or skipping the
        // pause.
        for (int handled = 0; handled < kMaxDatagramsPerPass && m_running && socket->hasPendingDatagrams();
             ++handled) {
            // One byte more than accepted tells an oversized datagram apart
            // without reading all of it; the system discards the rest.
            const qint64 pending = socket->pendingDatagramSize();
            // A pending size of 5000 gives a 4097-byte buffer, which handleDatagram rejects as
            // over 4096; a negative size is held at 0.
            QByteArray datagram(int(qBound<qint64>(0, pending, kMaxDatagramSize + 1)), Qt::Uninitialized);
            QHostAddress sender;
            const qint64 n = socket->readDatagram(datagram.data(), datagram.size(), &sender);
            if (n < 0)
                break;
            datagram.truncate(int(n));
            handleDatagram(datagram, sender);
        }
        QThread::msleep(quint32(m_timing.pollMs));
    }
    socket.reset();
    // Cleared last, so the port is already released when stopReceiver returns.
    m_stop = 0;
}
