#pragma once

#include "app/downloadmanagerhttp.h"

#include <QObject>
#include <QUrl>

// Front of the installer download: every download gets a DownloadManagerHTTP
// of its own (kept as a child), whose events this object relays.
class DownloadManager : public QObject {
    Q_OBJECT
public:
    explicit DownloadManager(const DownloadOptions &options = {}, QObject *parent = nullptr);

    // The transfer of the last download, or nullptr before the first.
    DownloadManagerHTTP *current() const { return m_http; }

signals:
    void EventDownloadStart();
    void EventDownloadFinish(QString path);
    void EventDownloadProgress(qint64 received, qint64 total);
    void EventDownloadError();

public slots:
    void download(QUrl url);
    void pause();
    void resume();
    void Slot_EventDownloadStart();
    void Slot_EventDownloadFinish(QString path);
    void Slot_EventDownloadProgress(qint64 received, qint64 total);
    void Slot_EventDownloadError();

private:
    DownloadOptions m_options;
    QUrl m_url;
    DownloadManagerHTTP *m_http = nullptr;
};
