#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMultiMap>
#include <QTemporaryFile>

#include <map>
#include <memory>

class QIODevice;

// Version text of the message parser.
const char *parserVersion();

// Reads one HTTP-style or RTSP-style message from a socket (any sequential
// QIODevice), step by step as its bytes arrive: a first line of three
// blank-separated parts, header lines and a body of "Content-Length" bytes.
// A message may hold 16000 bytes in all, or a multipart/form-data body of
// less than 1000000 bytes, which is streamed into a temporary file; at most
// kMaxUploadedFiles of its file parts are kept, each in a temporary file.
// Readers of replies switch multipart off: a reply's body is then read like
// any other, within the 16000 bytes, and no file is ever opened.
//
// Callers build one parser per expected message and call readSocketData()
// while bytes are waiting and state() is neither Complete nor Aborted.
// Header names are matched case-sensitively. Failures end in Aborted with a
// Qt warning; the socket itself is left to the caller.
class HttpRequest {
public:
    enum RequestState {
        WaitForFirstLine = 0,
        WaitForHeaders = 1,
        WaitForBody = 2,
        Complete = 3,
        Aborted = 4,
    };

    // File parts of one multipart body kept beyond this are dropped.
    static constexpr int kMaxUploadedFiles = 16;

    HttpRequest();
    virtual ~HttpRequest();

    // With false, a "multipart/form-data" body is read as a plain body.
    // Set before the first step.
    void setMultipartAllowed(bool allowed) { m_multipartAllowed = allowed; }

    // One parsing step: reads at most one line, or one piece of the body.
    void readSocketData(QIODevice *socket);

    RequestState state() const { return m_state; }
    // Aborted because the message broke a size bound (the line, header or
    // body limit, or too many multipart bytes), not because it was malformed.
    bool limitExceeded() const { return m_limitExceeded; }
    QByteArray body() const { return m_body; }

    QByteArray method() const { return m_method; }
    // The path as received, without its query.
    const QByteArray &rawPath() const { return m_path; }
    QByteArray decodedPath() const { return percentDecode(m_path); }
    QByteArray version() const { return m_version; }
    // Peer of the socket, taken when the first line was accepted.
    QHostAddress peerAddress() const { return m_peerAddress; }

    // The value inserted last under this name, or empty.
    QByteArray header(const QByteArray &name) const { return m_headers.value(name); }
    QList<QByteArray> headerValues(const QByteArray &name) const { return m_headers.values(name); }
    QMultiMap<QByteArray, QByteArray> headerMap() const { return m_headers; }

    QByteArray parameter(const QByteArray &name) const { return m_parameters.value(name); }
    QList<QByteArray> parameterValues(const QByteArray &name) const { return m_parameters.values(name); }
    QMultiMap<QByteArray, QByteArray> parameterMap() const { return m_parameters; }

    // The uploaded file of one multipart field, positioned at its start, or
    // null. The parser owns it; it lives as long as the parser.
    QTemporaryFile *uploadedFile(const QByteArray &fieldName) const;

    QByteArray cookie(const QByteArray &name) const { return m_cookies.value(name); }
    const QMap<QByteArray, QByteArray> &cookieMap() const { return m_cookies; }

    // "+" becomes a blank and every "%" followed by two hexadecimal digits
    // the byte they give; anything else is kept as it is.
    static QByteArray percentDecode(const QByteArray &source);

private:
    Q_DISABLE_COPY(HttpRequest)

    // Reads, counts and collects one line. Returns true with the trimmed line
    // once the line is complete.
    bool readLine(QIODevice *socket, QByteArray *line);
    void readFirstLine(QIODevice *socket);
    void readHeaderLine(QIODevice *socket);
    void readBodyData(QIODevice *socket);
    void parseMultipartTempFile();
    void decodeParameters();
    void collectCookies();

    QMultiMap<QByteArray, QByteArray> m_headers;
    QMultiMap<QByteArray, QByteArray> m_parameters;
    std::map<QByteArray, std::unique_ptr<QTemporaryFile>> m_uploadedFiles;
    QMap<QByteArray, QByteArray> m_cookies;
    QByteArray m_body;
    QByteArray m_method;
    QByteArray m_path;
    QByteArray m_version;
    RequestState m_state = WaitForFirstLine;
    bool m_multipartAllowed = true;
    bool m_limitExceeded = false;
    QHostAddress m_peerAddress;
    qint64 m_maxSize;
    qint64 m_maxMultipartSize;
    // Sizes are 64-bit so that a hostile "Content-Length" cannot overflow
    // the limit checks.
    qint64 m_receivedSize = 0;
    qint64 m_expectedBodySize = 0;
    QByteArray m_currentHeader;
    QByteArray m_boundary;
    QTemporaryFile m_tempFile;
    QByteArray m_lineBuffer;
};
