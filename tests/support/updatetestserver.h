#pragma once

#include "childprocess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Runs tests/support/update_server.py: a local HTTPS stand-in for the update
// service and the installer host (see the script for its routes). Its
// certificate, made afresh for 127.0.0.1, is added to this process's default
// SSL configuration, so the client's requests trust it. Every request it
// answers is available through requests(). Must be used inside the test's
// private network namespace.
class UpdateTestServer {
public:
    UpdateTestServer() = default;
    ~UpdateTestServer();
    UpdateTestServer(const UpdateTestServer &) = delete;
    UpdateTestServer &operator=(const UpdateTestServer &) = delete;

    // Starts the server; false (with a warning) when it did not come up.
    bool start();

    quint16 port() const { return m_port; }
    // "https://127.0.0.1:<port>".
    QString baseUrl() const;
    // The same address with another scheme (which the client must refuse).
    static QString withScheme(const QString &url, const QString &scheme);

    // An "app_update.php" address whose POST is answered with this body.
    QString replyUrl(const QByteArray &body) const;
    // An "app_update.php" address answered with this HTTP status.
    QString statusUrl(int status) const;
    // An "app_update.php" address that never answers.
    QString hangUrl() const;
    // "app_update.php" addresses answered with a JSON body of `size` bytes,
    // and with a body that never ends.
    QString bigReplyUrl(qint64 size) const;
    QString endlessReplyUrl() const;
    // A generated file of `size` bytes; `query` adds options ("ranges=bytes&chunk=...").
    QString fileUrl(qint64 size, const QString &query = {}) const;

    // The requests received so far (method, path, headers with lower-case
    // names, body), oldest first. takeRequests() also forgets them.
    QList<QJsonObject> requests();
    QList<QJsonObject> takeRequests();

    // The bytes the server serves for a file, and the MD5 of a whole file.
    static QByteArray content(qint64 offset, qint64 length);
    static QByteArray md5Hex(qint64 size);

private:
    void collect();

    QTemporaryDir m_certDir;
    testenv::ChildProcess m_process;
    QByteArray m_pending;
    QList<QJsonObject> m_requests;
    quint16 m_port = 0;
};
