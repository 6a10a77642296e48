#include "connect/mirrorstatemanager.h"

#include "connect/cmdport.h"
#include "core/logger.h"
#include "core/socketporttool.h"

#include <QTcpSocket>
#include <QThread>

namespace {

const QString kStopWord = QStringLiteral("STOP_MIRROR");

} // namespace

// The channel's thread: connects, then runs an event loop until the owner
// quits it, and frees the socket on its own thread.
class MirrorStateManager::Loop : public QThread {
public:
    explicit Loop(MirrorStateManager *owner) : m_owner(owner) {}

protected:
    void run() override
    {
        try {
            m_owner->openChannel();
            exec();
        } catch (...) {
            qCritical("(%p): an uncatched exception occured in the thread", static_cast<void *>(m_owner));
        }
        m_owner->closeChannel();
    }

private:
    MirrorStateManager *m_owner;
};

MirrorStateManager::MirrorStateManager(const QString &address, QObject *parent)
    : QObject(parent), m_address(address), m_port(quint16(socketPortTool::instance()->getMirrorStatePort()))
{
    LOG_DEBUG() << "MirrorStateManager::MirrorStateManager" << "port" << m_port;
    m_thread = std::make_unique<Loop>(this);
    m_thread->start(QThread::InheritPriority);
}

MirrorStateManager::~MirrorStateManager()
{
    m_thread->quit();
    m_thread->wait();
}

void MirrorStateManager::openChannel()
{
    m_socket = new QTcpSocket();
    // The channel carries a few words now and then; Qt reads no more than
    // this ahead of getMessage.
    m_socket->setReadBufferSize(cmdport::kMaxReplyBytes);
    m_socket->connectToHost(m_address, m_port, QIODevice::ReadWrite);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // An option given before the connection exists may not reach the
    // kernel's socket; give it again once connected.
    connect(m_socket, &QTcpSocket::connected, m_socket,
            [this]() { m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1); }, Qt::DirectConnection);
    connect(m_socket, &QTcpSocket::readyRead, this, &MirrorStateManager::getMessage, Qt::DirectConnection);
    connect(this, &MirrorStateManager::SignalStateMessag, this, &MirrorStateManager::dealStateMessage,
            Qt::DirectConnection);
}

void MirrorStateManager::closeChannel()
{
    delete m_socket;
    m_socket = nullptr;
    LOG_DEBUG() << "MirrorStateManager thread stopped";
}

void MirrorStateManager::getMessage()
{
    if (!m_socket || m_socket->bytesAvailable() <= 0)
        return;
    const QString text = cmdport::replyText(m_socket->readAll());
    LOG_DEBUG() << "Receive command: " << text.left(256);
    emit SignalStateMessag(text);
}

void MirrorStateManager::dealStateMessage(QString cmd)
{
    const QString joined = m_carry + cmd;
    if (joined.contains(kStopWord))
        mirroring = false;
    m_carry = joined.right(kStopWord.size() - 1);
}
