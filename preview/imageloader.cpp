#include "preview/imageloader.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "preview/screencapwire.h"
#include "preview/snapshotreassembler.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <optional>

namespace {

// After each datagram the loop pauses this long; between datagrams it waits
// on the socket for at most WaitSliceMs, so requests keep their 200 ms beat
// and a stop is noticed quickly.
constexpr int DatagramPauseMs = 5;
constexpr int WaitSliceMs = 20;

struct SharedReassembly {
    QMutex mutex;
    SnapshotReassembler reassembler;
};

SharedReassembly &shared()
{
    static SharedReassembly reassembly;
    return reassembly;
}

std::optional<QByteArray> reassemble(const QByteArray &datagram)
{
    SharedReassembly &s = shared();
    QMutexLocker lock(&s.mutex);
    return s.reassembler.feed(datagram);
}

} // namespace

ImageLoader::ImageLoader(const QString &receiverAddress) : m_address(receiverAddress) {}

ImageLoader::~ImageLoader()
{
    // run() uses this object's members: end it while they exist.
    stop();
}

void ImageLoader::run()
{
    QUdpSocket socket;
    socket.connectToHost(QHostAddress(m_address), SnapshotPort, QIODevice::ReadWrite);
    const bool connected = socket.waitForConnected(1000);
    if (connected) {
        socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    } else {
        // Nothing to ask and nothing will come (an address that is none):
        // the loop idles until it is stopped, as with a silent receiver.
        LOG_WARN() << "ImageLoader::run" << "no socket for" << m_address << socket.errorString();
    }
    const QByteArray request = ScreenCapRequest::bytes();
    bool requested = false;
    quint32 lastRequest = 0;

    while (isWorking()) {
        if (!connected) {
            QThread::msleep(WaitSliceMs);
            continue;
        }
        while (isWorking() && socket.hasPendingDatagrams()) {
            // A failed read is an error the system queued for this socket
            // (the receiver's port was closed): nothing more to read now.
            const QNetworkDatagram datagram = socket.receiveDatagram();
            if (!datagram.isValid())
                break;
            if (std::optional<QByteArray> picture = reassemble(datagram.data()))
                emit imageLoadSuccess(*picture);
            QThread::msleep(DatagramPauseMs);
        }
        const quint32 now = plat::tickCountMs();
        const quint32 since = now - lastRequest;
        if (!requested || since >= RequestIntervalMs) {
            socket.write(request);
            lastRequest = now;
            requested = true;
        } else {
            // A wait that ends at once without a datagram (an error the
            // system reported) is made up with a pause, so the loop never
            // spins.
            const int wait = int(qMin<quint32>(RequestIntervalMs - since, WaitSliceMs));
            QElapsedTimer waited;
            waited.start();
            if (!socket.waitForReadyRead(wait))
                QThread::msleep(ulong(qMax<qint64>(0, wait - waited.elapsed())));
        }
    }
    LOG_DEBUG() << "ImageLoader::run" << "over";
}
