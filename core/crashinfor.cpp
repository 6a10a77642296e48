/*
 * Turns a crash record into a plain-text report, keeps a local copy and posts it as a web form.
 * The exception texts and the resolved stack come first, since the report is assembled from both.
 * The local file is written before the network is used, so it does not depend on the upload. The
 * answer arrives in the finish slot while the closing event loop runs, and is only logged.
 */
#include "core/crashinfor.h"

#include "core/datafolder.h"
#include "core/logger.h"
#include "core/networkjson.h"
#include "core/replylimit.h"
#include "core/version.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kMaxReportFrames = 100;

// At least eight upper-case hexadecimal digits, never cut.
QString hex8(quint64 value)
{
    // Padding only adds zeros: 16 becomes 00000010, while a 12-digit address keeps its 12 digits.
    return QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

} // namespace

QString defaultCrashReportUrl()
{
    // A deployment sets its own collector; the default name is reserved and
    // never resolves, so no report leaves the computer until one is set.
    return QStringLiteral("https://crash.tavelo.example/crash_report.php");
}

QString crashReportUrl()
{
    // The default replaces only a missing key. A key holding nothing but blanks is trimmed to an
    // empty text, which later stops the upload.
    QSettings settings(settingsIniPath(), QSettings::IniFormat);
    return settings.value(QStringLiteral("crash/report_url"), defaultCrashReportUrl()).toString().trimmed();
}

CrashInfor::CrashInfor() : m_url(crashReportUrl()), m_identity(currentCrashIdentity()) {}

CrashInfor::~CrashInfor() = default;

void CrashInfor::describeException(const plat::crash::PendingCrash &crash)
{
    m_code = hex8(crash.errorCode);
    m_address = hex8(crash.address);
    // The cast to 32 bits keeps a negative code at eight digits: -6 gives FFFFFFFA, not sixteen
    // digits.
    m_flags = hex8(quint32(crash.signalCode));
}

QVector<plat::crash::StackFrame> CrashInfor::walkStack(const plat::crash::PendingCrash &crash)
{
    return plat::crash::symbolize(crash);
}

QString CrashInfor::reportText(const QVector<plat::crash::StackFrame> &frames) const
{
    const QString crlf = QStringLiteral("\r\n");
    QString report;
    report += QStringLiteral("ErrorCode:") + m_code + crlf;
    report += QStringLiteral("Address:") + m_address + crlf;
    report += QStringLiteral("Flags:") + m_flags + crlf;
    report += QStringLiteral("Version:") + QStringLiteral("V") + version::name() + crlf;
    report += QStringLiteral("CallStack:") + crlf;
    for (int i = 0; i < frames.size() && i < kMaxReportFrames; ++i) {
        const plat::crash::StackFrame &f = frames.at(i);
        report += f.function + QStringLiteral("():[") + f.module + QStringLiteral("](File:") + f.file
            + QStringLiteral("@Line") + f.line + QStringLiteral(")") + crlf;
    }
    return report;
}

void CrashInfor::writeCrashReport(const plat::crash::PendingCrash &crash)
{
    // Must come before reportText, which would otherwise print N/A for code, address and flags.
    describeException(crash);
    const QString report = reportText(walkStack(crash));

    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"));
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty()) {
        const QString folder = documents + QStringLiteral("/Vexora_Log/");
        QDir().mkpath(folder);
        QFile log(folder + QStringLiteral("crash-") + time + QStringLiteral(".log"));
        // Append keeps both reports when two fall in the same second and so share a file name. If
        // the file can't be opened, the upload still goes ahead.
        if (log.open(QIODevice::WriteOnly | QIODevice::Append))
            log.write(report.toUtf8());
    }

    sendCrashMessage(QStringLiteral("101"), report);

    // Give the upload its time; the wait is the same whether it finished or
    // not. A precise timer: a coarse one may fire up to 5 % early.
    QEventLoop loop;
    QTimer::singleShot(uploadWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    // Network replies need a running event loop, so without this one the post would not progress.
    // It also runs in full when no upload was started.
    loop.exec();
}

QByteArray CrashInfor::formBody(const CrashIdentity &identity, const QString &code, const QString &message)
{
    const QList<QPair<QString, QString>> fields{
        {QStringLiteral("tv_mac_address"), identity.macAddress},
        {QStringLiteral("tv_ip_address"), identity.ipAddress},
        {QStringLiteral("tv_device_name"), identity.hostName},
        {QStringLiteral("tv_check_table"), QStringLiteral("1")},
        {QStringLiteral("log_code"), code},
        {QStringLiteral("log_message"), message},
    };
    // Every byte but the unreserved ones is percent-encoded ("+" included,
    // which a form decoder would otherwise read as a blank).
    QByteArray body;
    // The separator goes before every field but the first; a line end in the message becomes
    // %0D%0A.
    for (const auto &field : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    return body;
}

void CrashInfor::sendCrashMessage(const QString &code, const QString &message)
{
    // The finish slot clears m_reply, so a finished upload does not block the next one.
    if (m_reply && m_reply->isRunning())
        return;
    const QUrl url(m_url);
    if (m_url.isEmpty() || !url.isValid()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        LOG_DEBUG() << "CrashInfor::sendCrashMessage" << "no crash-report endpoint, report not sent";
        return;
    }
    // Replies are children of their manager and go with it, so the pointer is cleared at once. On
    // the first call the delete has nothing to do.
    delete m_manager;
    m_reply = nullptr;
    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::finished, this, &CrashInfor::sendCrashMessage_Finish);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_reply = m_manager->post(request, formBody(m_identity, code, message));
    // The answer is a status object; nothing longer is worth reading.
    limitReplySize(m_reply, kMaxReplyBytes);
    LOG_DEBUG() << "carsh message:" << message;
}

void CrashInfor::sendCrashMessage_Finish(QNetworkReply *reply)
{
    qDebug("sendCrashMessage_Finish");
    if (reply->error() == QNetworkReply::NoError) {
        const QByteArray body = reply->readAll();
        qDebug("%s", body.constData());
        QJsonParseError error{};
        const QJsonDocument doc = networkjson::parse(body, &error);
        if (error.error == QJsonParseError::NoError && doc.isObject()) {
            if (doc.object().value(QStringLiteral("status")).toVariant().toString() == QLatin1String("OK"))
                qDebug(" result status OK");
            else
                qDebug(" result status error");
        }
    }
    if (reply == m_reply)
        m_reply = nullptr;
    // This slot runs inside the finished signal, where Qt forbids deleting the reply directly.
    reply->deleteLater();
}
