/*
 * Runs the Python update server as a child process and gives tests its addresses and its record of
 * requests. start() has to succeed first: it reads the announcements on the child's standard
 * output, extends the default SSL configuration and stores the port that baseUrl() and the URL
 * builders on top of it use. After that the same pipe carries one JSON line per request, which
 * collect() moves through m_pending into m_requests. content() and md5Hex() compute the expected
 * file bytes locally, without asking the server.
 */
#include "tests/support/updatetestserver.h"

#include "tests/support/jsonlines.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>
#include <QDebug>

UpdateTestServer::~UpdateTestServer()
{
    // Closing the write channel gives the child end of input; if it is still running two seconds
    // later it is killed, so destruction blocks for about four seconds at worst.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool UpdateTestServer::start()
{
    if (!m_certDir.isValid()) {
        qWarning() << "UpdateTestServer: no temporary folder for the certificate";
        return false;
    }
    m_process.setProgram(QStringLiteral("python3"));
    m_process.setArguments({testenv::sourceDir() + QStringLiteral("/tests/support/update_server.py"),
                            QStringLiteral("--tls"), m_certDir.path()});
    // Errors go to the test's own standard error, which leaves only protocol lines on the pipe
    // read below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(30000)) {
        qWarning() << "UpdateTestServer: python3 did not start:" << m_process.errorString();
        return false;
    }
    // canReadLine() comes first because CERT and PORT may arrive in one chunk, and
    // waitForReadyRead() reports only new data. The 30 seconds apply to each wait, not to the
    // whole start.
    while (m_process.canReadLine() || m_process.waitForReadyRead(30000)) {
        if (!m_process.canReadLine())
            continue;
        const QByteArray line = m_process.readLine().trimmed();
        if (line.startsWith("CERT ")) {
            const QList<QSslCertificate> certificates =
                QSslCertificate::fromPath(QString::fromLocal8Bit(line.mid(5)), QSsl::Pem);
            if (certificates.isEmpty()) {
                qWarning() << "UpdateTestServer: the certificate cannot be read";
                return false;
            }
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            // The default configuration is process-wide and outlives this object. CERT has to be
            // announced before PORT, as PORT ends the loop.
            configuration.setCaCertificates(configuration.caCertificates() + certificates);
            QSslConfiguration::setDefaultConfiguration(configuration);
            continue;
        }
        if (line.startsWith("PORT ")) {
            // "PORT 43210" gives 43210; text that is not a number becomes 0 and counts as a failed
            // start.
            m_port = quint16(line.mid(5).toUInt());
            return m_port != 0;
        }
    }
    qWarning() << "UpdateTestServer: no port announced";
    return false;
}

QString UpdateTestServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port);
}

QString UpdateTestServer::withScheme(const QString &url, const QString &scheme)
{
    QUrl u(url);
    u.setScheme(scheme);
    return u.toString();
}

QString UpdateTestServer::bigReplyUrl(qint64 size) const
{
    return baseUrl() + QStringLiteral("/big/%1/app_update.php").arg(size);
}

QString UpdateTestServer::endlessReplyUrl() const
{
    return baseUrl() + QStringLiteral("/endless/app_update.php");
}

QString UpdateTestServer::replyUrl(const QByteArray &body) const
{
    // The body travels inside the path, so the URL alphabet is needed: plain Base64 may contain
    // "/", which would split the segment. "{}" becomes "e30", giving /reply/e30/app_update.php.
    const QByteArray token = body.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return baseUrl() + QStringLiteral("/reply/") + QString::fromLatin1(token) + QStringLiteral("/app_update.php");
}

QString UpdateTestServer::statusUrl(int status) const
{
    return baseUrl() + QStringLiteral("/status/%1/app_update.php").arg(status);
}

QString UpdateTestServer::hangUrl() const
{
    return baseUrl() + QStringLiteral("/hang/app_update.php");
}

QString UpdateTestServer::fileUrl(qint64 size, const QString &query) const
{
    QString url = baseUrl() + QStringLiteral("/file/PlimoReceiver.exe?size=%1").arg(size);
    if (!query.isEmpty())
        url += QLatin1Char('&') + query;
    return url;
}

void UpdateTestServer::collect()
{
    // The server writes a request's line before it answers, so everything a
    // finished exchange produced is in the pipe already.
    m_pending += m_process.readAllStandardOutput();
    // Keeps reading until the pipe has been quiet for 20 ms, so each call costs at least that
    // long.
    while (m_process.waitForReadyRead(20))
        m_pending += m_process.readAllStandardOutput();
    m_requests += testenv::takeJsonLines(m_pending);
}

QList<QJsonObject> UpdateTestServer::requests()
{
    collect();
    return m_requests;
}

QList<QJsonObject> UpdateTestServer::takeRequests()
{
    collect();
    QList<QJsonObject> all;
    all.swap(m_requests);
    return all;
}

QByteArray UpdateTestServer::content(qint64 offset, qint64 length)
{
    QByteArray out;
    out.resize(int(length));
    // Each byte depends only on its absolute position, so a range equals the same slice of the
    // whole file. Positions 0, 1 and 8 give 7, 38 and 4 (255 % 251).
    for (qint64 i = 0; i < length; ++i)
        out[int(i)] = char(((offset + i) * 31 + 7) % 251);
    return out;
}

QByteArray UpdateTestServer::md5Hex(qint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    const qint64 block = 1 << 20;
    // Hashes in blocks of 1 MiB to keep memory small; 2500000 bytes take two full blocks and one
    // of 402848.
    for (qint64 pos = 0; pos < size; pos += block)
        hash.addData(content(pos, qMin(block, size - pos)));
    return hash.result().toHex();
}
