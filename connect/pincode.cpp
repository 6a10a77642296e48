/*
 * Runs a lookup as a chain of callbacks: checkPinCode posts the form and arms the timer, and both
 * a finished reply and an abort end in checkFinish, which reads the address and starts the port
 * check on another thread. m_pending and m_reply mark the one outstanding lookup and are touched
 * only on the object's own thread. The port check works on copies and hands its status back
 * through a queued call. The conversions at the end are free functions that share no state with
 * the class.
 */
#include "connect/pincode.h"

#include "connect/cmdport.h"
#include "core/datafolder.h"
#include "core/networkjson.h"
#include "core/replylimit.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSettings>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QVariantMap>

namespace {

// A placeholder until a deployment names its lookup service: the reserved
// ".invalid" domain never resolves, so an unconfigured client asks no one.
const char kDefaultLookupUrl[] = "https://pincode.tavelo.invalid/lookup";

QString readLookupUrl()
{
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    // Trimming makes a value of blanks count as unset, so it falls back to the default as a
    // missing key does.
    const QString value = settings.value(QStringLiteral("pincode/lookup_url")).toString().trimmed();
    return value.isEmpty() ? QString::fromLatin1(kDefaultLookupUrl) : value;
}

// 1 when ip:8121 accepts a connection within waitMs, else -2.
int checkCommandPort(const QString &ip, int waitMs)
{
    qDebug() << "start check..." << ip;
    const std::unique_ptr<QTcpSocket> socket = cmdport::open(ip, waitMs);
    if (!socket)
        return -2;
    // Nothing is sent: the connection alone is the answer.
    qDebug() << "start send pincode...";
    return 1;
}

} // namespace

PinCode::PinCode(QObject *parent)
    : QObject(parent), m_lookupUrl(readLookupUrl()), m_network(new QNetworkAccessManager), m_timer(new QTimer)
{
    // The signal of the manager, not of a single reply, is connected, so this one connection
    // serves every later lookup.
    connect(m_network.get(), &QNetworkAccessManager::finished, this, &PinCode::checkFinish);
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &QTimer::timeout, this, &PinCode::AbortPost);
    qDebug() << "V4 IP Address:" << localIPv4Address();
}

PinCode::~PinCode()
{
    // Replies belong to the manager; abort the outstanding one without
    // reporting into a half-destroyed object.
    disconnect(m_network.get(), nullptr, this, nullptr);
    if (m_pending && m_reply)
        m_reply->abort();
}

void PinCode::checkPinCode(const QString &pin)
{
    emit pincode_status(0);
    m_pin = pin;

    QUrlQuery form;
    form.addQueryItem(QStringLiteral("tv_pin_code"), pin);
    QNetworkRequest request{QUrl(m_lookupUrl)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // The encoded query text serves as the request body, which keeps the PIN out of the URL.
    const QByteArray body = form.query(QUrl::FullyEncoded).toUtf8();

    // This has to come before the post: abort() signals finished before it returns, so checkFinish
    // runs while m_reply is still the old reply and clears the marks that are set again below.
    if (m_pending && m_reply) {
        // The earlier lookup reports -1 through checkFinish.
        m_reply->abort();
    }
    m_reply = m_network->post(request, body);
    // The answer is a small JSON object; a longer one is cut off and fails.
    limitReplySize(m_reply, kMaxReplyBytes);
    m_pending = true;
    // Restarting the timer gives each lookup the full timeout, whatever was left of the previous
    // one.
    m_timer->stop();
    m_timer->start(m_timing.lookupTimeoutMs);
}

QString PinCode::resolvedIp() const
{
    return m_pin.isEmpty() ? QString() : m_address;
}

// Picks up a changed setting for the next checkPinCode; a lookup already posted keeps its old
// address.
void PinCode::resetLookupUrl()
{
    m_lookupUrl = readLookupUrl();
}

// The timeout path. The abort leads into checkFinish, which reports -1, so nothing is emitted
// here; with no lookup outstanding only the timer is stopped.
void PinCode::AbortPost()
{
    if (m_pending && m_reply)
        m_reply->abort();
    m_timer->stop();
}

void PinCode::checkFinish(QNetworkReply *reply)
{
    // The reply may still be in the middle of emitting its signal, so its deletion has to wait for
    // the event loop.
    reply->deleteLater();
    // Only the outstanding request owns the timer and the pending mark; an
    // aborted earlier one just reports its failure.
    if (reply == m_reply) {
        m_timer->stop();
        m_pending = false;
        m_reply = nullptr;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "PinCode::checkFinish" << (replyTooLarge(reply) ? QStringLiteral("answer too long")
                                                                      : reply->errorString());
        emit pincode_status(-1);
        return;
    }
    const QString address = addressFromAnswer(reply->readAll());
    if (address.isEmpty()) {
        emit pincode_status(-3);
        return;
    }
    qDebug() << "ip is :::::" << address;
    // Stored before the port check starts, so resolvedIp can already return it when 1 or -2
    // arrives.
    m_address = address;

    // The check runs on a thread of its own that ends with it; the result
    // comes back through the thread object, which lives on this object's
    // thread, and reaches this object only while it still exists.
    const QPointer<PinCode> self(this);
    const int waitMs = m_timing.portCheckMs;
    cmdport::startOneShot([self, address, waitMs]() {
        const int status = checkCommandPort(address, waitMs);
        QObject *context = QThread::currentThread();
        QMetaObject::invokeMethod(
            context,
            [self, status]() {
                // The pointer is tested on the thread that owns the object, so the object cannot
                // disappear between the test and the emit.
                if (self)
                    emit self->pincode_status(status);
            },
            Qt::QueuedConnection);
    });
}

QString PinCode::addressFromAnswer(const QByteArray &body)
{
    const QString text = cmdport::replyText(body);
    qDebug() << text;
    QJsonParseError error;
    const QJsonDocument doc = networkjson::parse(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QString();
    const QVariantMap map = doc.object().toVariantMap();
    // A missing "status" reads as an empty string and is refused like any other word; a missing
    // "ipAddress" likewise gives an empty result, which checkFinish reports as -3.
    if (map.value(QStringLiteral("status")).toString() != QLatin1String("OK"))
        return QString();
    return map.value(QStringLiteral("ipAddress")).toString().remove(QLatin1Char('"'));
}

// Checks the stored address on the calling thread, which blocks meanwhile, and emits the result
// from there.
void PinCode::doWork()
{
    emit pincode_status(checkCommandPort(m_address, m_timing.portCheckMs));
}

// Takes the first IPv4 address in the order the system lists its interfaces, skipping those that
// are down or loopback; empty when there is none.
QString localIPv4Address()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                const QString address = entry.ip().toString();
                qDebug() << "V4 IP Address:" << address;
                return address;
            }
        }
    }
    return QString();
}

qint64 ipTextToNumber(const QString &text)
{
    qint64 value = 0;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString &part : parts)
        value = (value << 8) + (part.toInt() & 0xff);
    return value;
}

// The table has 64 digits, so bits may be 1 to 6. Digits are taken from the low end and prepended:
// 255 with 4 bits gives "FF", padded to "00000FF". Seven digits of 5 bits hold any 32-bit number,
// so base-32 texts all have the same length.
QString numberToBaseText(quint32 n, int bits)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz{}";
    const quint32 mask = (1u << bits) - 1;
    QString text;
    do {
        text.prepend(QLatin1Char(digits[n & mask]));
        n >>= bits;
    } while (n != 0);
    while (text.size() < 7)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString numberToHexText(quint32 n)
{
    return numberToBaseText(n, 4);
}

QString numberToBase32Text(quint32 n)
{
    return numberToBaseText(n, 5);
}

// Reverses numberToBase32Text: "00000A5" gives 10 * 32 + 5 = 325. Characters are not checked, so
// the text must hold only 0-9 and A-V.
qint64 base32TextToNumber(const QString &text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const qint64 digit = (u >= 'A' && u <= 'Z') ? qint64(u - 'A' + 10) : qint64(u) - '0';
        value = (value << 5) | digit;
    }
    return value;
}

QString hexNumberToIpText(qint64 n)
{
    QString hex = QString::number(n, 16);
    if (hex.size() < 8)
        hex.prepend(QLatin1Char('0'));
    QString text;
    for (int i = 0; i + 1 < hex.size(); i += 2)
        text += QString::number(hex.midRef(i, 2).toInt(nullptr, 16)) + QLatin1Char('.');
    // Removes the dot that the loop puts after the last octet.
    text.chop(1);
    return text;
}
