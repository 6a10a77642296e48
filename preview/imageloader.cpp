#include "preview/imageloader.h"

#include "core/logger.h"
#include "platform/clock.h"
#include "preview/screencapwire.h"
#include "preview/snapshotreassembler.h"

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
    if (!socket.waitForConnected(1000)) {
        LOG_WARN() << "ImageLoader::run" << "no socket for" << m_address << socket.errorString();
    }
    socket.setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, ReceiveBufferBytes);
    const QByteArray request = ScreenCapRequest::bytes();
    bool requested = false;
    quint32 lastRequest = 0;

    while (isWorking()) {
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
            socket.waitForReadyRead(int(qMin<quint32>(RequestIntervalMs - since, WaitSliceMs)));
        }
    }
    LOG_DEBUG() << "ImageLoader::run" << "over";
}
