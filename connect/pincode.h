#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Resolves a receiver PIN through an HTTP lookup service: posts the PIN as a
// form to the configured endpoint ("pincode/lookup_url" in
// "<data folder>/settings.ini"), takes the receiver's address from the JSON
// answer and checks on a one-shot thread that the receiver's command port
// accepts a connection. Every stage is reported through pincode_status:
//    0  the lookup request has been sent
//   -1  the request failed (network error, aborted after the timeout, or an
//       answer longer than kMaxReplyBytes)
//   -3  the answer was not usable
//    1  the receiver accepted a connection on its command port
//   -2  it did not within the connect wait
// The PIN is never written to the log.
class PinCode : public QObject {
    Q_OBJECT
public:
    // The lookup answer is a small JSON object; a longer one is refused (-1).
    static constexpr qint64 kMaxReplyBytes = 16 * 1024;

    struct Timing {
        int lookupTimeoutMs = 6000;
        int portCheckMs = 4000;
    };

    explicit PinCode(QObject *parent = nullptr);
    ~PinCode() override;

    void checkPinCode(const QString &pin);
    // The address the service returned while a PIN is set, else empty.
    QString resolvedIp() const;
    void resetLookupUrl();

    void setTiming(const Timing &timing) { m_timing = timing; }

    // The receiver address of a lookup answer: "ipAddress" (double quotes
    // removed) of a JSON object whose "status" is "OK"; empty when the answer
    // is not usable.
    static QString addressFromAnswer(const QByteArray &body);

signals:
    void pincode_status(int status);

public slots:
    // The port check; runs on its own one-shot thread.
    void doWork();
    void checkFinish(QNetworkReply *reply);
    void AbortPost();

private:
    QString m_pin;
    QString m_address;
    QString m_lookupUrl;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<QTimer> m_timer;
    QNetworkReply *m_reply = nullptr;
    bool m_pending = false;
    Timing m_timing;
};

// Text conversions between dotted IPv4 addresses, numbers and base-16 or
// base-32 texts.
QString localIPv4Address();
qint64 ipTextToNumber(const QString &text);
// The digits of n in base 2^bits, at least 7 characters, zero-padded.
QString numberToBaseText(quint32 n, int bits);
QString numberToHexText(quint32 n);
QString numberToBase32Text(quint32 n);
qint64 base32TextToNumber(const QString &text);
QString hexNumberToIpText(qint64 n);
