#include "app/downloadmanagerhttp.h"

#include "app/updatelog.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>

DownloadManagerHTTP::DownloadManagerHTTP(const DownloadOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DownloadManagerHTTP::timeout);
}

DownloadManagerHTTP::~DownloadManagerHTTP()
{
    pause();
}

QString DownloadManagerHTTP::downloadFolder() const
{
    if (!m_options.folder.isEmpty())
        return m_options.folder;
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

void DownloadManagerHTTP::download(QUrl url)
{
    qDebug() << "download: URL=" << url.toString();

    if (m_manager) {
        // A second start on the same object: drop the earlier transfer first.
        pause();
        delete m_manager;
        m_manager = nullptr;
    }
    m_file.reset();

    m_url = url;
    m_fileName = QStringLiteral("PlimoReceiver_")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".exe");
    m_received = 0;
    m_resumeOffset = 0;

    m_manager = new QNetworkAccessManager(this);
    m_request = QNetworkRequest(url);
    m_reply = m_manager->head(m_request);

    m_timer.start(m_options.inactivityMs);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManagerHTTP::finishedHead);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadManagerHTTP::error);

    emit EventDownloadStart();
}

void DownloadManagerHTTP::finishedHead()
{
    m_timer.stop();
    m_acceptRanges = false;
    QNetworkReply *head = m_reply;
    if (!head)
        return;
    m_reply = nullptr;
    head->deleteLater();

    const auto headers = head->rawHeaderPairs();
    for (const auto &h : headers)
        qDebug() << (QString::fromLatin1(h.first) + QStringLiteral(" = ") + QString::fromLatin1(h.second));

    m_totalSize = head->header(QNetworkRequest::ContentLengthHeader).toLongLong();

    if (head->hasRawHeader("Accept-Ranges")) {
        const QString value = QString::fromLatin1(head->rawHeader("Accept-Ranges"));
        m_acceptRanges = value.compare(QLatin1String("bytes"), Qt::CaseInsensitive) == 0;
        qDebug() << "Accept-Ranges = " << value << (m_acceptRanges ? "true" : "false");
    }

    m_request.setRawHeader("Connection", "Keep-Alive");
    m_request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, true);

    const QString folder = downloadFolder();
    QDir().mkpath(folder);
    m_targetPath = folder + QLatin1Char('/') + m_fileName;
    m_file = std::make_unique<QFile>(m_targetPath + QStringLiteral(".part"));

    // With ranges, a ".part" file that already holds the whole size (or more)
    // is stale; without them, nothing in it can be reused.
    if (!m_acceptRanges || m_file->size() >= m_totalSize)
        m_file->remove();

    if (!m_file->open(QIODevice::ReadWrite | QIODevice::Append)) {
        updateLog("%s cannot open %s: %s", "DownloadManagerHTTP::finishedHead",
                  qUtf8Printable(m_file->fileName()), qUtf8Printable(m_file->errorString()));
        m_file.reset();
        emit EventDownloadError();
        return;
    }
    m_resumeOffset = m_file->size();

    download();
}

void DownloadManagerHTTP::download()
{
    qDebug() << "download()";
    if (!m_manager || !m_file)
        return;

    if (m_acceptRanges)
        m_request.setRawHeader("Range", "bytes=" + QByteArray::number(m_resumeOffset) + "-");

    m_reply = m_manager->get(m_request);
    m_timer.start(m_options.inactivityMs);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManagerHTTP::finished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadManagerHTTP::downloadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadManagerHTTP::error);
}

void DownloadManagerHTTP::downloadProgress(qint64 received, qint64 total)
{
    m_timer.stop();
    m_received = m_resumeOffset + received;
    updateLog("Download Progress: Received=%lld: Total=%lld", static_cast<long long>(m_resumeOffset + received),
              static_cast<long long>(m_resumeOffset + total));

    if (m_reply && m_file)
        m_file->write(m_reply->readAll());

    emit EventDownloadProgress(m_resumeOffset + received, m_resumeOffset + total);

    // A receiver of the progress may have paused the transfer.
    if (m_reply)
        m_timer.start(m_options.inactivityMs);
}

void DownloadManagerHTTP::finished()
{
    updateLog("%s ", "DownloadManagerHTTP::finished");
    m_timer.stop();

    if (m_file) {
        // Bytes that arrived after the last progress step belong to the file too.
        if (m_reply)
            m_file->write(m_reply->readAll());
        m_file->close();
    }

    if (QFile::exists(m_targetPath))
        QFile::remove(m_targetPath);
    const bool renamed = QFile::rename(m_targetPath + QStringLiteral(".part"), m_targetPath);
    updateLog("%s rename over %d", qUtf8Printable(m_targetPath), renamed ? 1 : 0);

    m_file.reset();
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    emit EventDownloadFinish(m_targetPath);
}

void DownloadManagerHTTP::error(QNetworkReply::NetworkError code)
{
    updateLog("%s %d", "DownloadManagerHTTP::error", static_cast<int>(code));
    emit EventDownloadError();
}

void DownloadManagerHTTP::timeout()
{
    updateLog("%s timeout", "DownloadManagerHTTP::timeout");
    emit EventDownloadError();
}

void DownloadManagerHTTP::pause()
{
    qDebug() << "pause() = " << m_received;
    if (!m_reply)
        return;

    m_timer.stop();
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();

    if (m_file) {
        m_file->flush();
        // The file holds exactly what was taken from the reply.
        m_resumeOffset = m_file->size();
    } else {
        m_resumeOffset = m_received;
    }
    m_received = 0;
}

void DownloadManagerHTTP::resume()
{
    qDebug() << "resume() = " << m_resumeOffset;
    if (m_reply || !m_file)
        return; // running, or nothing to resume

    if (!m_acceptRanges) {
        // The server sends the whole file again: start the ".part" afresh
        // rather than appending a second copy to the bytes already there.
        m_file->resize(0);
        m_resumeOffset = 0;
    }
    download();
}
