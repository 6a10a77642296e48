#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QString>

#include <memory>

class QThread;

// The small HTTP server through which the receiver fetches a file the user
// pushes to it. It serves nothing but the files offered in this session
// (addFile), each under the one path the receiver is told: "/" followed by
// the file's absolute path, percent-encoded; the request's path, once its
// %XX escapes are decoded, must equal that text byte for byte. There is no
// folder listing, no other path and no file-system lookup of what a request
// names. Only the peer set with setAllowedPeer may fetch, by GET or HEAD,
// whole or one "Range" of bytes; anyone else gets a 403 and is closed at
// once, so that only the allowed peer's connections count against the
// limit of open connections.
//
// It listens on every IPv4 address and runs on a thread of its own, from
// start() until stop() or its destruction, which end and join that thread.
// The other calls may come from any thread.
class FileServer {
public:
    FileServer();
    ~FileServer();
    FileServer(const FileServer &) = delete;
    FileServer &operator=(const FileServer &) = delete;

    // Listens on the first port from firstPort up to 65535 that can be
    // taken; true when it listens (port() says where). When no port is left
    // nothing runs and the reason goes to *error.
    bool start(int firstPort, QString *error = nullptr);
    void stop();
    bool isRunning() const;
    int port() const;

    // Offers the file at this absolute path, served with this MIME type
    // (empty: "application/octet-stream").
    void addFile(const QString &absolutePath, const QString &mimeType);
    // The one address that may fetch; a null address lets nobody in.
    void setAllowedPeer(const QHostAddress &peer);

    // What a request may have: the file's path and type, when the decoded
    // request path names an offered file and the peer may fetch. Used by the
    // server's own thread.
    bool lookup(const QHostAddress &peer, const QByteArray &requestPath, QString *path, QByteArray *mimeType) const;
    bool isAllowedPeer(const QHostAddress &peer) const;

    // Each %XX escape becomes its byte, everything else stays; false for a
    // "%" without two hexadecimal digits after it.
    static bool percentDecode(const QByteArray &source, QByteArray *decoded);

private:
    class Thread;

    mutable QMutex m_mutex;
    QHash<QByteArray, QByteArray> m_files; // "/" + UTF-8 absolute path -> MIME type
    QHostAddress m_peer;
    std::unique_ptr<Thread> m_thread;
    int m_port = 0;
};
