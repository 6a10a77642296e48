#pragma once

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;

// How an installer download behaves; the defaults are the program's.
struct DownloadOptions {
    // No progress for this long reports a download error (the transfer goes on).
    int inactivityMs = 5000;
    // Where the installer is stored; empty means the user's download folder.
    QString folder;
};

// One installer download over HTTP: a HEAD request tells the size and
// whether the server accepts byte ranges, then a GET (resumed with "Range"
// when possible) fills "<target>.part", which takes the target name
// "PlimoReceiver_<yyyyMMddhhmmss>.exe" when the transfer ends. The HTTP
// status is not examined; the caller checks the file's checksum.
class DownloadManagerHTTP : public QObject {
    Q_OBJECT
public:
    explicit DownloadManagerHTTP(const DownloadOptions &options, QObject *parent = nullptr);
    ~DownloadManagerHTTP() override;

    QString targetPath() const { return m_targetPath; }

signals:
    void EventDownloadStart();
    void EventDownloadFinish(QString path);
    void EventDownloadProgress(qint64 received, qint64 total);
    void EventDownloadError();

public slots:
    void download(QUrl url);
    void pause();
    void resume();
    void download();
    void finishedHead();
    void finished();
    void downloadProgress(qint64 received, qint64 total);
    void error(QNetworkReply::NetworkError code);
    void timeout();

private:
    QString downloadFolder() const;

    DownloadOptions m_options;
    QUrl m_url;
    QString m_targetPath;
    QString m_fileName;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkRequest m_request;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QFile> m_file;
    bool m_acceptRanges = false;
    // 64-bit: installers above 2 GiB must not wrap the counters.
    qint64 m_totalSize = 0;
    qint64 m_received = 0;
    qint64 m_resumeOffset = 0;
    QTimer m_timer;
};
