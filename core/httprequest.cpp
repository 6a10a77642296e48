#include "core/httprequest.h"

#include <QAbstractSocket>
#include <QIODevice>
#include <QtGlobal>

#include "core/httpcookie.h"

#include <algorithm>

namespace {

// Largest piece of a multipart body read in one step, and the longest line
// read from the multipart file at a time.
constexpr qint64 multipartChunk = 65536;

// The text between marker and the next double quote, or nothing when the
// marker or the closing quote is missing.
bool quotedAfter(const QByteArray &line, const char *marker, QByteArray *result)
{
    const int markerLength = int(qstrlen(marker));
    const int start = line.indexOf(marker);
    if (start < 0)
        return false;
    const int end = line.indexOf('"', start + markerLength);
    if (end < 0)
        return false;
    *result = line.mid(start + markerLength, end - start - markerLength);
    return true;
}

} // namespace

const char *parserVersion()
{
    return "1.6.1";
}

HttpRequest::HttpRequest() : m_maxSize(16000), m_maxMultipartSize(1000000)
{
}

// Uploaded files are owned by m_uploadedFiles and the multipart file is a
// member: both are closed and removed from disk here.
HttpRequest::~HttpRequest() = default;

QTemporaryFile *HttpRequest::uploadedFile(const QByteArray &fieldName) const
{
    const auto it = m_uploadedFiles.find(fieldName);
    return it == m_uploadedFiles.end() ? nullptr : it->second.get();
}

void HttpRequest::readSocketData(QIODevice *socket)
{
    switch (m_state) {
    case WaitForFirstLine:
        readFirstLine(socket);
        break;
    case WaitForHeaders:
        readHeaderLine(socket);
        break;
    case WaitForBody:
        readBodyData(socket);
        break;
    case Complete:
    case Aborted:
        break;
    }

    const qint64 limit = m_boundary.isEmpty() ? m_maxSize : m_maxMultipartSize;
    if (m_receivedSize > limit) {
        qWarning("HttpRequest: received too many bytes");
        m_limitExceeded = true;
        m_state = Aborted;
    }

    if (m_state == Complete) {
        decodeParameters();
        collectCookies();
    }
}

bool HttpRequest::readLine(QIODevice *socket, QByteArray *line)
{
    // QIODevice::readLine(n) returns at most n - 1 bytes, so this reads no
    // more than the message still has room for. With no room left one byte
    // is read anyway: it pushes the count over the limit and ends the message
    // instead of leaving the bytes waiting for a step that never reads them.
    const qint64 room = std::max<qint64>(m_maxSize - m_receivedSize, 1);
    m_lineBuffer += socket->readLine(room + 1);
    // The whole buffer is counted with each read, so a line that arrives in
    // pieces counts its earlier pieces again.
    m_receivedSize += m_lineBuffer.size();

    // A line is complete at its line feed. A carriage return alone is not
    // enough: the line feed may be in the next TCP segment, and reading it
    // on its own would look like the empty line that ends the headers.
    if (!m_lineBuffer.contains('\n'))
        return false;

    *line = m_lineBuffer.trimmed();
    m_lineBuffer.clear();
    return true;
}

void HttpRequest::readFirstLine(QIODevice *socket)
{
    QByteArray line;
    if (!readLine(socket, &line) || line.isEmpty())
        return;

    // Exactly three parts. The protocol is not checked, so a status line such
    // as "RTSP/1.0 200 OK" passes as method "RTSP/1.0", path "200" and
    // version "OK"; a reason phrase with a blank in it does not.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3) {
        qWarning("HttpRequest: received broken HTTP request, invalid first line");
        m_state = Aborted;
        return;
    }
    m_method = parts.at(0).trimmed();
    m_path = parts.at(1);
    m_version = parts.at(2);
    if (auto *tcp = qobject_cast<QAbstractSocket *>(socket))
        m_peerAddress = tcp->peerAddress();
    m_state = WaitForHeaders;
}

void HttpRequest::readHeaderLine(QIODevice *socket)
{
    QByteArray line;
    if (!readLine(socket, &line))
        return;

    const int colon = line.indexOf(':');
    if (colon > 0) {
        m_currentHeader = line.left(colon);
        m_headers.insert(m_currentHeader, line.mid(colon + 1).trimmed());
        return;
    }
    if (!line.isEmpty()) {
        // A continuation line extends the last value of the header before it;
        // before any header there is nothing to extend and it is dropped.
        if (m_headers.contains(m_currentHeader))
            m_headers.insert(m_currentHeader, m_headers.value(m_currentHeader) + ' ' + line);
        return;
    }

    // The empty line: the headers are complete.
    const QByteArray contentType = m_headers.value("Content-Type");
    if (m_multipartAllowed && contentType.startsWith("multipart/form-data")) {
        const int pos = contentType.indexOf("boundary=");
        if (pos >= 0) {
            m_boundary = contentType.mid(pos + 9);
            if (m_boundary.startsWith('"') && m_boundary.endsWith('"'))
                m_boundary = m_boundary.size() >= 2 ? m_boundary.mid(1, m_boundary.size() - 2) : QByteArray();
        }
    }
    const QByteArray contentLength = m_headers.value("Content-Length");
    if (!contentLength.isEmpty())
        m_expectedBodySize = contentLength.toLongLong(); // not a number gives 0

    // The received size is at most a little over the limit here, so the
    // subtraction cannot overflow whatever length the peer declared.
    if (m_expectedBodySize == 0) {
        m_state = Complete;
    } else if (m_boundary.isEmpty() && m_expectedBodySize > m_maxSize - m_receivedSize) {
        qWarning("HttpRequest: expected body is too large");
        m_limitExceeded = true;
        m_state = Aborted;
    } else if (!m_boundary.isEmpty() && m_expectedBodySize > m_maxMultipartSize) {
        qWarning("HttpRequest: expected multipart body is too large");
        m_limitExceeded = true;
        m_state = Aborted;
    } else {
        // A negative length gets here too; the next body step completes it
        // with an empty body.
        m_state = WaitForBody;
    }
}

void HttpRequest::readBodyData(QIODevice *socket)
{
    if (m_boundary.isEmpty()) {
        // Never more than the body still lacks nor more than is waiting, so
        // the bytes of the next message stay on the socket.
        const qint64 wanted = std::min(m_expectedBodySize - m_body.size(), socket->bytesAvailable());
        if (wanted > 0) {
            const QByteArray data = socket->read(wanted);
            m_receivedSize += data.size();
            m_body += data;
        }
        if (m_body.size() >= m_expectedBodySize)
            m_state = Complete;
        return;
    }

    // Multipart form data goes to a temporary file instead of memory.
    if (!m_tempFile.isOpen() && !m_tempFile.open()) {
        qCritical("HttpRequest: cannot open temp file for multipart body, %s",
                  qPrintable(m_tempFile.errorString()));
        m_state = Aborted;
        return;
    }
    const qint64 fileSize = m_tempFile.size();
    const qint64 wanted = std::min({m_expectedBodySize - fileSize, multipartChunk, socket->bytesAvailable()});
    if (wanted > 0) {
        const QByteArray data = socket->read(wanted);
        m_tempFile.seek(fileSize);
        if (m_tempFile.write(data) != data.size()) {
            // Without this the file would never grow and the body never end.
            qCritical("HttpRequest: Error writing temp file for multipart body");
            m_state = Aborted;
            return;
        }
    }

    const qint64 held = m_tempFile.size();
    if (held >= m_maxMultipartSize) {
        qWarning("HttpRequest: received too many multipart bytes");
        m_limitExceeded = true;
        m_state = Aborted;
    } else if (held >= m_expectedBodySize) {
        m_tempFile.flush();
        if (m_tempFile.error() != QFileDevice::NoError)
            qCritical("HttpRequest: Error writing temp file for multipart body");
        parseMultipartTempFile();
        m_tempFile.close();
        m_state = Complete;
    }
}

void HttpRequest::parseMultipartTempFile()
{
    qDebug("HttpRequest: parsing multipart temp file");
    m_tempFile.seek(0);

    const QByteArray delimiter = "--" + m_boundary;
    const QByteArray finalDelimiter = m_boundary + "--";
    bool finished = false;
    auto readable = [&] {
        return !finished && !m_tempFile.atEnd() && m_tempFile.error() == QFileDevice::NoError;
    };

    while (readable()) {
        // Part headers, up to the empty line. The delimiter line before the
        // first part is skipped here like any other line.
        QByteArray fieldName;
        QByteArray fileName;
        while (readable()) {
            const QByteArray line = m_tempFile.readLine(multipartChunk).trimmed();
            if (line.startsWith("Content-Disposition:")) {
                if (line.contains("form-data")) {
                    quotedAfter(line, " name=\"", &fieldName);
                    quotedAfter(line, " filename=\"", &fileName);
                } else {
                    qDebug("HttpRequest: ignoring unsupported content part %s", line.constData());
                }
            } else if (line.isEmpty()) {
                break;
            }
        }

        // Part data, up to the next delimiter line. The line break before the
        // delimiter belongs to the delimiter, hence the 2 bytes taken off.
        const bool isField = !fieldName.isEmpty() && fileName.isEmpty();
        const bool isFile = !fieldName.isEmpty() && !fileName.isEmpty();
        QByteArray fieldValue;
        std::unique_ptr<QTemporaryFile> upload;
        auto openUpload = [&] {
            upload = std::make_unique<QTemporaryFile>();
            if (!upload->open())
                qCritical("HttpRequest: error writing temp file, %s", qPrintable(upload->errorString()));
        };
        while (readable()) {
            const QByteArray line = m_tempFile.readLine(multipartChunk);
            if (line.startsWith(delimiter)) {
                if (isField) {
                    fieldValue.chop(2);
                    m_parameters.insert(fieldName, fieldValue);
                    qDebug("HttpRequest: set parameter %s=%s", fieldName.constData(), fieldValue.constData());
                } else if (isFile && !upload && int(m_uploadedFiles.size()) >= kMaxUploadedFiles
                           && !m_uploadedFiles.count(fieldName)) {
                    // Over the limit: the part's data was not kept.
                    qWarning("HttpRequest: too many uploaded files, dropped %s", fieldName.constData());
                } else if (isFile) {
                    if (!upload)
                        openUpload(); // a file part without even its line break
                    upload->resize(std::max<qint64>(upload->size() - 2, 0));
                    upload->flush();
                    upload->seek(0);
                    m_parameters.insert(fieldName, fileName);
                    qDebug("HttpRequest: set parameter %s=%s", fieldName.constData(), fileName.constData());
                    qDebug("HttpRequest: uploaded file size is %i", int(upload->size()));
                    // A second file under the same field name replaces the first.
                    m_uploadedFiles[fieldName] = std::move(upload);
                }
                if (line.contains(finalDelimiter))
                    finished = true;
                break;
            }
            if (isField) {
                fieldValue += line;
                m_receivedSize += line.size();
            } else if (isFile) {
                // Each kept file holds a descriptor: beyond the limit a new
                // part's data is dropped instead of opening one more.
                if (!upload && int(m_uploadedFiles.size()) >= kMaxUploadedFiles
                    && !m_uploadedFiles.count(fieldName))
                    continue;
                if (!upload)
                    openUpload();
                if (upload->write(line) != line.size())
                    qCritical("HttpRequest: error writing temp file, %s", qPrintable(upload->errorString()));
            }
        }
    }

    if (m_tempFile.error() != QFileDevice::NoError)
        qCritical("HttpRequest: cannot read temp file, %s", qPrintable(m_tempFile.errorString()));
}

void HttpRequest::decodeParameters()
{
    QByteArray raw;
    const int question = m_path.indexOf('?');
    if (question >= 0) {
        raw = m_path.mid(question + 1);
        m_path = m_path.left(question);
    }
    const QByteArray contentType = m_headers.value("Content-Type");
    if (!m_body.isEmpty()
        && (contentType.isEmpty() || contentType.startsWith("application/x-www-form-urlencoded"))) {
        if (!raw.isEmpty())
            raw += '&';
        raw += m_body;
    }

    const QList<QByteArray> parts = raw.split('&');
    for (const QByteArray &part : parts) {
        const int eq = part.indexOf('=');
        if (eq >= 0)
            m_parameters.insert(percentDecode(part.left(eq).trimmed()), percentDecode(part.mid(eq + 1).trimmed()));
        else if (!part.isEmpty())
            m_parameters.insert(percentDecode(part), QByteArray());
    }
}

void HttpRequest::collectCookies()
{
    // values() lists the most recent header first; go from the first
    // received so a later cookie replaces an earlier one of the same name.
    const QList<QByteArray> headers = m_headers.values("Cookie");
    for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
        const QList<QByteArray> parts = HttpCookie::splitAttributes(*it);
        for (const QByteArray &part : parts) {
            QByteArray name;
            QByteArray value;
            HttpCookie::splitNameValue(part, &name, &value);
            m_cookies.insert(name, value);
        }
    }
    m_headers.remove("Cookie");
}

QByteArray HttpRequest::percentDecode(const QByteArray &source)
{
    QByteArray buffer(source);
    buffer.replace('+', ' ');
    int percent = buffer.indexOf('%');
    while (percent >= 0) {
        bool ok = false;
        const int byte = buffer.mid(percent + 1, 2).toInt(&ok, 16);
        if (ok)
            buffer.replace(percent, 3, QByteArray(1, char(byte & 0xff)));
        percent = buffer.indexOf('%', percent + 1);
    }
    return buffer;
}
