#pragma once

#include "core/crashidentity.h"
#include "platform/crash.h"

#include <QObject>
#include <QString>
#include <QVector>

class QNetworkAccessManager;
class QNetworkReply;

// The crash endpoint used when the setting "crash/report_url" of
// "<data folder>/settings.ini" is absent. An empty setting turns the upload off.
QString defaultCrashReportUrl();
QString crashReportUrl();

// Builds the text report of a crash, stores it in the Documents folder and
// posts it to the crash-report endpoint. Runs in the reporter process that
// the crash handler starts, never in the crashed process.
class CrashInfor : public QObject {
    Q_OBJECT
public:
    // The service's answer is a small status object; a longer one is cut off.
    static constexpr qint64 kMaxReplyBytes = 16 * 1024;

    CrashInfor();
    ~CrashInfor() override;

    // Fills the exception summary, builds the report with at most 100 frames,
    // appends it to "<Documents>/Vexora_Log/crash-<yyyy-MM-dd hh-mm-ss>.log",
    // posts it with the code "101" and then processes events for the full
    // upload wait (2000 ms), whether the upload has finished or not.
    void writeCrashReport(const plat::crash::PendingCrash &crash);

    // The exception summary: code, address and flags as upper-case
    // hexadecimal of at least eight digits ("N/A" before).
    void describeException(const plat::crash::PendingCrash &crash);
    QVector<plat::crash::StackFrame> walkStack(const plat::crash::PendingCrash &crash);

    // Posts the form once; does nothing while an earlier upload still runs.
    void sendCrashMessage(const QString &code, const QString &message);

    // The report text: CRLF line ends, the last line included.
    QString reportText(const QVector<plat::crash::StackFrame> &frames) const;

    // The form body: the six fields in order, percent-encoded, UTF-8.
    static QByteArray formBody(const CrashIdentity &identity, const QString &code, const QString &message);

    QString errorCodeText() const { return m_code; }
    QString addressText() const { return m_address; }
    QString flagsText() const { return m_flags; }

    int uploadWaitMs = 2000;

public slots:
    void sendCrashMessage_Finish(QNetworkReply *reply);

private:
    QString m_url;
    QNetworkReply *m_reply = nullptr;
    QNetworkAccessManager *m_manager = nullptr;
    CrashIdentity m_identity;
    QString m_code = QStringLiteral("N/A");
    QString m_address = QStringLiteral("N/A");
    QString m_flags = QStringLiteral("N/A");
};
