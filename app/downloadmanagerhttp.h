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

// True for an https address with a host: the only kind the update check and
// the installer download use.
bool isSecureUrl(const QUrl &url);

// How an installer download behaves; the defaults are the program's.
struct DownloadOptions {
    // No progress for this long reports a download error (the transfer goes on).
    int inactivityMs = 5000;
    // The largest installer accepted, whatever the server announces.
    qint64 maxBytes = 512LL * 1024 * 1024;
    // Where the installer is stored; empty means the user's download folder.
    QString folder;
};

// One installer download over HTTPS: a HEAD request tells the size and
// whether the server accepts byte ranges, then a GET (resumed with "Range"
// when possible) fills "<target>.part", which takes the target name
// "PlimoReceiver_<yyyyMMddhhmmss>.exe" when the transfer ends complete. The
// HTTP status is not examined; the caller checks the file's checksum.
//
// Bounds: an address that is not https is refused; so is an announced size
// above maxBytes. The ".part" file never grows past the announced size (or
// maxBytes when none was announced): a server that sends more is cut off and
// the file deleted. A transfer that ends short of the announced size, or
// with an error, keeps its ".part" and is reported as an error; only a
// complete file is renamed and reported as finished.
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
    // The most the ".part" file may hold.
    qint64 sizeLimit() const;
    // Stops the transfer for good after a bound was broken: the reply is
    // aborted, the ".part" file deleted and an error reported.
    void refuse(const char *reason);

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
