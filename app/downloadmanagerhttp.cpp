/*
 * Runs one installer transfer as a chain of network callbacks. download(url) sends the HEAD,
 * finishedHead() opens the ".part" file, download() sends the GET, downloadProgress() appends what
 * arrived, and finished() checks the length and renames. m_reply and m_file carry the state
 * between these steps: a null m_reply means that no request is in flight, a null m_file that
 * nothing is being written. A single-shot timer, started with each request, reports silence.
 */
#include "app/downloadmanagerhttp.h"

#include "app/updatelog.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QStandardPaths>

bool isSecureUrl(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

DownloadManagerHTTP::DownloadManagerHTTP(const DownloadOptions &options, QObject *parent)
    : QObject(parent), m_options(options)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DownloadManagerHTTP::timeout);
}

DownloadManagerHTTP::~DownloadManagerHTTP()
{
    // pause() disconnects the reply before aborting it, so the abort cannot call back into an
    // object being destroyed.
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
    // Dropped before the address check, so that after a refused address resume() finds no file and
    // does nothing.
    m_file.reset();

    if (!isSecureUrl(url)) {
        // The file will be run: it must come over an authenticated channel.
        updateLog("%s refused a download address that is not https", "DownloadManagerHTTP::download");
        emit EventDownloadError();
        return;
    }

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
    // Cleared so that m_reply can take the GET. The local pointer stays readable below, because
    // deleteLater() waits for the event loop.
    m_reply = nullptr;
    head->deleteLater();

    const auto headers = head->rawHeaderPairs();
    for (const auto &h : headers)
        qDebug() << (QString::fromLatin1(h.first) + QStringLiteral(" = ") + QString::fromLatin1(h.second));

    // A missing length header converts to 0 and a negative one is raised to 0, so from here on 0
    // means that the size is unknown.
    m_totalSize = qMax<qint64>(0, head->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    if (m_totalSize > m_options.maxBytes) {
        updateLog("%s announced size %lld is above the limit", "DownloadManagerHTTP::finishedHead",
                  static_cast<long long>(m_totalSize));
        emit EventDownloadError();
        return;
    }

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
    // Append mode keeps what survived the check above, and the GET continues after it. The offset
    // is 0 for a new file, and also whenever the size is unknown, since any file length is at
    // least 0 and the old file was removed.
    m_resumeOffset = m_file->size();

    download();
}

void DownloadManagerHTTP::download()
{
    qDebug() << "download()";
    if (!m_manager || !m_file)
        return;

    // The range has no end: with 300 bytes held the header reads "bytes=300-", and an empty file
    // asks for "bytes=0-".
    if (m_acceptRanges)
        m_request.setRawHeader("Range", "bytes=" + QByteArray::number(m_resumeOffset) + "-");

    m_reply = m_manager->get(m_request);
    m_timer.start(m_options.inactivityMs);
    connect(m_reply, &QNetworkReply::finished, this, &DownloadManagerHTTP::finished);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &DownloadManagerHTTP::downloadProgress);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &DownloadManagerHTTP::error);
}

// The arguments count the current reply only, so the offset is added to get figures for the whole
// file: with 300 bytes held, 200 of 700 is passed on as 500 of 1000.
void DownloadManagerHTTP::downloadProgress(qint64 received, qint64 total)
{
    m_timer.stop();
    m_received = m_resumeOffset + received;
    updateLog("Download Progress: Received=%lld: Total=%lld", static_cast<long long>(m_resumeOffset + received),
              static_cast<long long>(m_resumeOffset + total));

    if (m_reply && m_file) {
        m_file->write(m_reply->readAll());
        if (m_file->size() > sizeLimit()) {
            refuse("received more than the announced size");
            return;
        }
    }

    emit EventDownloadProgress(m_resumeOffset + received, m_resumeOffset + total);

    // A receiver of the progress may have paused the transfer.
    if (m_reply)
        m_timer.start(m_options.inactivityMs);
}

// Runs after a network error as well, because Qt emits finished after errorOccurred; the reply's
// error state tells the two cases apart further down.
void DownloadManagerHTTP::finished()
{
    updateLog("%s ", "DownloadManagerHTTP::finished");
    m_timer.stop();

    if (!m_file) {
        // Nothing was being written (refused, or never opened).
        if (m_reply) {
            m_reply->deleteLater();
            m_reply = nullptr;
        }
        return;
    }
    // Bytes that arrived after the last progress step belong to the file too.
    if (m_reply)
        m_file->write(m_reply->readAll());
    const qint64 held = m_file->size();
    m_file->close();
    if (held > sizeLimit()) {
        refuse("received more than the announced size");
        return;
    }

    // Read before the reply is released below. With 1000 bytes announced, 990 held counts as cut
    // off; with an unknown size only a network error does.
    const bool failed = m_reply && m_reply->error() != QNetworkReply::NoError;
    if (m_reply) {
        m_reply->deleteLater();
        m_reply = nullptr;
    }
    // A cut-off transfer never takes the installer's name; its ".part" stays
    // for a resume. The network error was reported when it happened.
    if (failed || (m_totalSize > 0 && held != m_totalSize)) {
        updateLog("%s incomplete (%lld of %lld bytes), not renamed", "DownloadManagerHTTP::finished",
                  static_cast<long long>(held), static_cast<long long>(m_totalSize));
        if (held == 0)
            m_file->remove(); // nothing to resume from
        m_file.reset();
        if (!failed)
            emit EventDownloadError();
        return;
    }

    // QFile::rename() does not overwrite, so a file already holding the target name has to go
    // first.
    if (QFile::exists(m_targetPath))
        QFile::remove(m_targetPath);
    const bool renamed = QFile::rename(m_targetPath + QStringLiteral(".part"), m_targetPath);
    updateLog("%s rename over %d", qUtf8Printable(m_targetPath), renamed ? 1 : 0);

    m_file.reset();
    emit EventDownloadFinish(m_targetPath);
}

qint64 DownloadManagerHTTP::sizeLimit() const
{
    return m_totalSize > 0 ? qMin(m_totalSize, m_options.maxBytes) : m_options.maxBytes;
}

void DownloadManagerHTTP::refuse(const char *reason)
{
    updateLog("%s %s, download stopped", "DownloadManagerHTTP::refuse", reason);
    m_timer.stop();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // Disconnected before the abort, because abort() makes the reply emit its error and
        // finished signals; finished() and error() would then run in the middle of this cleanup
        // and report a second time.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (m_file) {
        m_file->close();
        m_file->remove();
        m_file.reset();
    }
    m_received = 0;
    m_resumeOffset = 0;
    emit EventDownloadError();
}

// Only reports. The reply and the file are left to the finished handler, which Qt calls next.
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
    // Without this, finished() would run during the abort and close and drop m_file, which
    // resume() needs.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();

    if (m_file) {
        // Bytes still unread in the reply are lost with it; a server that accepts ranges is asked
        // for them again from this offset.
        m_file->flush();
        // The file holds exactly what was taken from the reply.
        m_resumeOffset = m_file->size();
    } else {
        m_resumeOffset = m_received;
    }
    m_received = 0;
}

// Sends the GET again with the same manager and request but no second HEAD, so the size and range
// support learned the first time still apply.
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
