#pragma once

#include "app/downloadmanagerhttp.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class DownloadManager;

// Reads the update service's reply, remembers the offered package and its
// checksum, and relays the installer download. A downloaded installer is
// passed on only after its MD5 digest matched; otherwise it is deleted.
class VersionUpdate : public QObject {
    Q_OBJECT
public:
    explicit VersionUpdate(const DownloadOptions &options = {}, QObject *parent = nullptr);
    ~VersionUpdate() override;

    // Acts on one reply body of the update service (see the signals).
    void parseReply(const QByteArray &body);

    // True when the MD5 digest of the file, as 32 hexadecimal digits, equals
    // the expected text (letter case does not matter).
    static bool checkMd5(const QString &path, const QString &expected);

    DownloadManager *downloadManager() const { return m_download.get(); }
    QUrl packageUrl() const { return m_packageUrl; }
    QString md5Code() const { return m_md5; }

signals:
    void EventDownloadStart();
    void EventDownloadFinish(QString path);
    void EventDownloadProgress(qint64 received, qint64 total);
    void EventDownloadError();
    void EventCheckingFile();
    void EventCheckingFileFailed();
    void EventNewVersion(QByteArray body);
    void EventAlreadyNewestVersion();

public slots:
    void Slot_EventDownloadStart();
    void Slot_EventDownloadFinish(QString path);
    void Slot_EventDownloadProgress(qint64 received, qint64 total);
    void Slot_EventDownloadError();

private:
    std::unique_ptr<DownloadManager> m_download;
    QString m_md5;
    QUrl m_packageUrl;
};
