/*
 * Passes one caller's requests to a succession of transfer objects and their events back.
 * download() pauses the earlier transfer, creates a new one, connects its four events to slots
 * that emit the same-named signals here, and starts it. pause() and resume() reach only the newest
 * transfer, through m_http.
 */
#include "app/downloadmanager.h"

#include <QDebug>

DownloadManager::DownloadManager(const DownloadOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
}

void DownloadManager::download(QUrl url)
{
    qDebug() << "DownloadManager::download" << "(" << url.toString() << ")";
    m_url = url;

    // The earlier transfer stays alive as a child, but stops writing: two
    // transfers started in the same second would share one ".part" file.
    if (m_http)
        m_http->pause();

    m_http = new DownloadManagerHTTP(m_options, this);
    // The connections come before download(url), which emits from inside the call:
    // EventDownloadError for a refused address, EventDownloadStart for an accepted one. Connected
    // later, they would miss both.
    connect(m_http, &DownloadManagerHTTP::EventDownloadStart, this, &DownloadManager::Slot_EventDownloadStart);
    connect(m_http, &DownloadManagerHTTP::EventDownloadFinish, this, &DownloadManager::Slot_EventDownloadFinish);
    connect(m_http, &DownloadManagerHTTP::EventDownloadProgress, this, &DownloadManager::Slot_EventDownloadProgress);
    connect(m_http, &DownloadManagerHTTP::EventDownloadError, this, &DownloadManager::Slot_EventDownloadError);
    m_http->download(url);
}

void DownloadManager::pause()
{
    qDebug() << "DownloadManager::pause";
    if (m_http)
        m_http->pause();
}

void DownloadManager::resume()
{
    qDebug() << "DownloadManager::resume";
    if (m_http)
        m_http->resume();
    emit EventDownloadStart();
}

void DownloadManager::Slot_EventDownloadStart()
{
    emit EventDownloadStart();
}

void DownloadManager::Slot_EventDownloadFinish(QString path)
{
    emit EventDownloadFinish(path);
}

void DownloadManager::Slot_EventDownloadProgress(qint64 received, qint64 total)
{
    emit EventDownloadProgress(received, total);
}

void DownloadManager::Slot_EventDownloadError()
{
    emit EventDownloadError();
}
