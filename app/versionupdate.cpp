/*
 * Decides what a service reply means and stands between the finished download and whoever opens
 * the installer. parseReply stores the package address and checksum and emits the outcome, but
 * starts no download. When one finishes, the file is tested against the stored checksum, so the
 * reply for that package must have been parsed before. Start, progress and error events pass
 * through unchanged.
 */
#include "app/versionupdate.h"

#include "app/downloadmanager.h"
#include "app/updatelog.h"
#include "app/updatesettings.h"
#include "core/networkjson.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

VersionUpdate::VersionUpdate(const DownloadOptions &options, QObject *parent)
    : QObject(parent), m_download(std::make_unique<DownloadManager>(options))
{
    connect(m_download.get(), &DownloadManager::EventDownloadStart, this, &VersionUpdate::Slot_EventDownloadStart);
    connect(m_download.get(), &DownloadManager::EventDownloadError, this, &VersionUpdate::Slot_EventDownloadError);
    connect(m_download.get(), &DownloadManager::EventDownloadFinish, this, &VersionUpdate::Slot_EventDownloadFinish);
    connect(m_download.get(), &DownloadManager::EventDownloadProgress, this,
            &VersionUpdate::Slot_EventDownloadProgress);
}

VersionUpdate::~VersionUpdate() = default;

void VersionUpdate::parseReply(const QByteArray &body)
{
    updateLog("%s", body.constData());

    QJsonParseError parseError{};
    const QJsonDocument doc = networkjson::parse(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        updateLog("version check failed");
        emit EventAlreadyNewestVersion();
        return;
    }
    if (!doc.isObject())
        return;
    const QJsonObject reply = doc.object();

    // Going through a variant accepts both 0 and "0". A missing code also converts to 0 and counts
    // as success.
    if (reply.value(QLatin1String("code")).toVariant().toInt() != 0) {
        emit EventAlreadyNewestVersion();
        return;
    }

    // Stored before the decision below, so packageUrl() and md5Code() change even when no update
    // is offered.
    m_packageUrl = QUrl(reply.value(QLatin1String("packageUrl")).toString().trimmed(), QUrl::TolerantMode);
    m_md5 = reply.value(QLatin1String("md5Code")).toString();
    const bool needUpdate = reply.value(QLatin1String("needUpdate")).toBool(false);
    const int skipVersion = readSkipVersionNumber();
    // Only a string holding a decimal number counts; anything else is 0.
    const int versionCode = reply.value(QLatin1String("versionCode")).toString().toInt();

    // needUpdate is tested first, so the skip version matters only for a real offer. A skipped
    // version is logged and emits no signal.
    if (!needUpdate) {
        emit EventAlreadyNewestVersion();
    } else if (versionCode == skipVersion) {
        updateLog("this is skip version");
    } else {
        emit EventNewVersion(body);
    }
}

bool VersionUpdate::checkMd5(const QString &path, const QString &expected)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads the file through the device instead of loading it whole; a read error counts as a
    // mismatch, as does a file that cannot be opened.
    if (!hash.addData(&file))
        return false;
    const QString digest = QString::fromLatin1(hash.result().toHex());
    // The digest has 32 digits, so an empty expected text cannot match: a reply without md5Code
    // makes the check fail.
    return digest.compare(expected, Qt::CaseInsensitive) == 0;
}

void VersionUpdate::Slot_EventDownloadStart()
{
    emit EventDownloadStart();
}

void VersionUpdate::Slot_EventDownloadFinish(QString path)
{
    // Emitted first because checkMd5 runs to its end within this call, and receivers must hear of
    // the check before its result.
    emit EventCheckingFile();
    if (checkMd5(path, m_md5)) {
        emit EventDownloadFinish(path);
        return;
    }
    // A file that does not match the published checksum is never kept where
    // the user (or a second attempt) could open it.
    const bool removed = !QFile::exists(path) || QFile::remove(path);
    // A file that was already gone is logged as deleted too.
    updateLog("MD5 check failed");
    updateLog("downloaded file %s %s", qUtf8Printable(path), removed ? "deleted" : "could not be deleted");
    emit EventCheckingFileFailed();
}

void VersionUpdate::Slot_EventDownloadProgress(qint64 received, qint64 total)
{
    emit EventDownloadProgress(received, total);
}

void VersionUpdate::Slot_EventDownloadError()
{
    emit EventDownloadError();
}
