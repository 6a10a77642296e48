#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QTcpSocket;
class QThread;

// Requests to a receiver's command port. A request is a command line, zero or
// more argument lines and one empty line, each ending in CR LF. The reply is
// whatever has arrived when the first read becomes possible: one wait, one
// read, cut at the first zero byte and decoded as UTF-8. An empty reply
// means nothing arrived in time.
namespace cmdport {

constexpr quint16 kPort = 8121;
// The longest reply taken from the command port. Every reply of this port is
// a short text or JSON object; a longer one is refused and its connection
// closed. Sockets made by open() never buffer much more than this.
constexpr int kMaxReplyBytes = 16 * 1024;

QByteArray passwordConfigRequest();   // "GETPASSWORDCONFIG\r\nvexora\r\n\r\n"
QByteArray serverInfoRequest();       // "getServerInfo\r\n1\r\n\r\n"
QByteArray listenedPortRequest();     // "getListenedPort \r\n1\r\n\r\n"
// "CHECKPASSWORD\r\n<password or code>\r\n\r\n". The text is a secret: the
// request must never be logged.
QByteArray checkPasswordRequest(const QString &password);

// Received bytes as text: up to the first zero byte, UTF-8.
QString replyText(const QByteArray &bytes);

// A socket connected to ip:port within connectWaitMs, or null. Blocking; for
// worker threads only.
std::unique_ptr<QTcpSocket> open(const QString &ip, int connectWaitMs, quint16 port = kPort);

// Writes the request, flushes, waits once for reply bytes and reads once.
// dataArrived, when given, gets the result of the wait. A reply longer than
// kMaxReplyBytes gives an empty text and aborts the connection.
QString exchange(QTcpSocket *socket, const QByteArray &request, int replyWaitMs, bool *dataArrived = nullptr);

// One read of at most kMaxReplyBytes from socket; past that the bytes are
// refused (an empty result, *refused set) and the connection aborted.
QByteArray readBoundedReply(QTcpSocket *socket, bool *refused = nullptr);

// Proves a password (or code) to the receiver at ip with one
// "CHECKPASSWORD" exchange: 1 when the reply contains "success", -1 when it
// does not or the receiver cannot be reached. Blocking; for worker threads.
int checkPassword(const QString &ip, const QString &password, int connectWaitMs, int replyWaitMs);

// The cancel mark of one exchange. Each exchange gets its own, so a later
// attempt never clears the mark of an older one.
using CancelToken = std::shared_ptr<std::atomic<bool>>;
inline CancelToken newCancelToken()
{
    return std::make_shared<std::atomic<bool>>(false);
}

// Runs job once on a new thread and lets the thread end and delete itself
// (through deleteLater on the calling thread's event loop) once job returns.
// The calling thread must run an event loop for the thread object to go.
QThread *startOneShot(std::function<void()> job);

} // namespace cmdport
