// The file server through which the receiver fetches a pushed file, over
// loopback: only the offered files, each under its one encoded path, only
// to the allowed peer, GET and HEAD with one range of bytes; the search for
// a free port, strangers that hold no slot, and the server's end.
#include "connect/fileserver.h"
#include "tests/support/logcapture.h"
#include "tests/support/testenv.h"

#include <QCryptographicHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

const QHostAddress kReceiver(QStringLiteral("127.0.0.2"));

// A status of 0 means that no full response head arrived: the bind or connect failed, or the
// connection ended first. refused() relies on that value.
struct Response {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool complete = false; // the connection ended after the announced body
};

// One request from `source`, read until the server closes the connection.
Response fetch(int port, const QByteArray &request, const QHostAddress &source = kReceiver)
{
    // The blocking waitFor calls drive this socket, so no event loop runs while a request is under
    // way, and the server has to answer without help from this thread.
    QTcpSocket socket;
    Response r;
    if (!socket.bind(source))
        return r;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    if (!socket.waitForConnected(5000))
        return r;
    socket.write(request);
    QByteArray all;
    // The response ends when the server closes, not at Content-Length, so any bytes sent beyond
    // the announced length would also end up in the body. A server silent for 20 seconds ends the
    // loop too.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(20000))
        all += socket.readAll();
    // The last bytes can arrive together with the close. The state is then no longer
    // ConnectedState and the loop ends with them still in the buffer.
    all += socket.readAll();
    const int end = all.indexOf("\r\n\r\n");
    if (end < 0)
        return r;
    // Splitting at the line feed leaves a carriage return at the end of each line but the last;
    // trimmed() removes it from the header values below.
    const QList<QByteArray> lines = all.left(end).split('\n');
    // "HTTP/1.1 206 Partial Content" gives 206. value(1) yields an empty array for a line without
    // a second word, which becomes status 0 rather than an assertion.
    r.status = lines.first().split(' ').value(1).toInt();
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // Only the first colon separates name and value, so a value may hold colons itself. If a
        // header occurs twice, the later one replaces the earlier.
        r.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    r.body = all.mid(end + 4);
    r.complete = r.body.size() == r.headers.value("content-length").toInt();
    return r;
}

// Anyone but the allowed peer: a 403 at most (the connection is closed at
// once, and the answer may be lost to the reset), never the file.
bool refused(const Response &r)
{
    return (r.status == 403 || r.status == 0) && r.body.isEmpty();
}

// The path goes in exactly as given, so callers encode it themselves and can also send broken
// escapes. Each header in extra must bring its own CRLF, as in "Range: bytes=10-19\r\n", because
// the CRLF added last is the empty line that ends the head.
QByteArray get(const QByteArray &path, const QByteArray &extra = {}, const QByteArray &method = "GET")
{
    return method + ' ' + path + " HTTP/1.1\r\nHost: pc\r\n" + extra + "\r\n";
}

} // namespace

// The slots run in the order they are declared and share one running server, so a test that
// changes the allowed peer has to put kReceiver back before it ends.
class TestFileServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(m_dir.isValid());
        // A picked file whose name has blanks and non-ASCII letters, and a
        // file beside it that nobody picked.
        m_path = m_dir.filePath(QString::fromUtf8("Clips é/clip 1 Ж.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
        // The factor 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so a block
        // served from a wrong offset does not match. Byte 10 is 70, and byte 251 is (1757 + 1) &
        // 0xff = 222.
        m_content.resize(100000);
        for (int i = 0; i < m_content.size(); ++i)
            m_content[i] = char((i * 7 + i / 251) & 0xff);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_content) == m_content.size());
        // Closing writes out what QFile still buffers, so the server finds all 100000 bytes.
        file.close();
        QFile other(m_dir.filePath(QStringLiteral("secret.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("secret") == 6);
        other.close();

        // start() moves on to a higher port when the one asked for is held, so the check of port()
        // below also requires that 8989 is free.
        QVERIFY(m_server.start(8989));
        QCOMPARE(m_server.port(), 8989);
        m_server.addFile(m_path, QStringLiteral("video/mp4"));
        m_server.setAllowedPeer(kReceiver);
        // toPercentEncoding also encodes the slashes, so the whole file path becomes a single
        // segment: /tmp/a b turns into /%2Ftmp%2Fa%20b. The first slash belongs to the URL, not to
        // the file path.
        m_url = '/' + QUrl::toPercentEncoding(m_path);
    }

    void servesThePickedFile_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("first"); // of the bytes that come back; -1: none
        QTest::addColumn<qint64>("count");
        // Empty means that the response must carry no Content-Range, since looking up a missing
        // header gives an empty array as well.
        QTest::addColumn<QByteArray>("contentRange");
        QTest::newRow("whole") << QByteArray("GET") << QByteArray() << 200 << 0LL << 100000LL << QByteArray();
        // Both ends of a range are inclusive, so 10-19 is ten bytes.
        QTest::newRow("bytes=10-19") << QByteArray("GET") << QByteArray("bytes=10-19") << 206 << 10LL << 10LL
                                     << QByteArray("bytes 10-19/100000");
        QTest::newRow("open end") << QByteArray("GET") << QByteArray("bytes=99990-") << 206 << 99990LL << 10LL
                                  << QByteArray("bytes 99990-99999/100000");
        // A range without a start counts from the end: 100000 - 5 = 99995.
        QTest::newRow("last bytes") << QByteArray("GET") << QByteArray("bytes=-5") << 206 << 99995LL << 5LL
                                    << QByteArray("bytes 99995-99999/100000");
        // The end is cut to the last byte, 99999, which leaves one byte.
        QTest::newRow("end beyond the file") << QByteArray("GET") << QByteArray("bytes=99999-200000") << 206
                                             << 99999LL << 1LL << QByteArray("bytes 99999-99999/100000");
        // Offsets run from 0 to 99999, so 100000 is the first start that cannot be met. The reply
        // then names only the file's size.
        QTest::newRow("start beyond the file") << QByteArray("GET") << QByteArray("bytes=100000-") << 416 << -1LL
                                               << 0LL << QByteArray("bytes */100000");
        QTest::newRow("several ranges: the whole file")
            << QByteArray("GET") << QByteArray("bytes=0-1,5-6") << 200 << 0LL << 100000LL << QByteArray();
        // These 18 digits still fit in 64 bits, so the suffix is understood and cut to the file's
        // size. The answer stays a 206 although it holds the whole file.
        QTest::newRow("suffix longer than the file") << QByteArray("GET") << QByteArray("bytes=-999999999999999999")
                                                     << 206 << 0LL << 100000LL << QByteArray("bytes 0-99999/100000");
        // This end is the largest signed 64-bit number. The header is ignored as a whole, hence
        // 200 and not a 206 with the end cut as above.
        QTest::newRow("a number too long: the whole file")
            << QByteArray("GET") << QByteArray("bytes=0-9223372036854775807") << 200 << 0LL << 100000LL << QByteArray();
        QTest::newRow("negative: the whole file")
            << QByteArray("GET") << QByteArray("bytes=--5") << 200 << 0LL << 100000LL << QByteArray();
        QTest::newRow("not a range: the whole file")
            << QByteArray("GET") << QByteArray("lines=1-2") << 200 << 0LL << 100000LL << QByteArray();
        QTest::newRow("HEAD") << QByteArray("HEAD") << QByteArray() << 200 << -1LL << 100000LL << QByteArray();
        // For HEAD, count is the length announced for the same GET, while first = -1 says that no
        // body follows.
        QTest::newRow("HEAD with a range") << QByteArray("HEAD") << QByteArray("bytes=10-19") << 206 << -1LL << 10LL
                                           << QByteArray("bytes 10-19/100000");
    }
    void servesThePickedFile()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(qint64, first);
        QFETCH(qint64, count);
        QFETCH(QByteArray, contentRange);
        const Response r = fetch(m_server.port(), get(m_url, range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n",
                                                      method));
        QCOMPARE(r.status, status);
        QCOMPARE(r.headers.value("content-range"), contentRange);
        // A 416 carries none of the file, so the checks of type, length and body below do not
        // apply to it.
        if (status == 416)
            return;
        QCOMPARE(r.headers.value("content-type"), QByteArray("video/mp4"));
        QCOMPARE(r.headers.value("content-length").toLongLong(), count);
        QCOMPARE(r.headers.value("accept-ranges"), QByteArray("bytes"));
        QCOMPARE(r.body, first < 0 ? QByteArray() : m_content.mid(int(first), int(count)));
    }

    // Everything but the picked file's own path, from its own peer, by GET
    // or HEAD, is refused.
    void refuses_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("status");
        const QByteArray enc = QUrl::toPercentEncoding(m_path);
        const QByteArray folder = QUrl::toPercentEncoding(QFileInfo(m_path).path());
        const QByteArray secret = QUrl::toPercentEncoding(m_dir.filePath(QStringLiteral("secret.txt")));
        // The rows come from the allowed peer, so each refusal is due to the request itself and
        // not to the sender.
        QTest::newRow("another file: /etc/passwd") << get("/%2Fetc%2Fpasswd") << "127.0.0.2" << 404;
        QTest::newRow("a file beside it") << get('/' + secret) << "127.0.0.2" << 404;
        QTest::newRow("its folder") << get('/' + folder) << "127.0.0.2" << 404;
        QTest::newRow("its folder with a slash") << get('/' + folder + "%2F") << "127.0.0.2" << 404;
        QTest::newRow("the root") << get("/") << "127.0.0.2" << 404;
        // This path leads to the picked file once ".." is resolved, yet it is refused: the request
        // must match the offered path as text.
        QTest::newRow("a way round through ..")
            << get('/' + folder + "%2F..%2F" + QUrl::toPercentEncoding(QFileInfo(m_path).dir().dirName())
                   + "%2F" + QUrl::toPercentEncoding(QFileInfo(m_path).fileName()))
            << "127.0.0.2" << 404;
        QTest::newRow("a query after the path") << get('/' + enc + "?x=1") << "127.0.0.2" << 404;
        QTest::newRow("a broken escape") << get('/' + enc + "%G0") << "127.0.0.2" << 404;
        // Code that treats the decoded path as a C string would stop at the NUL and see the picked
        // file's path.
        QTest::newRow("a NUL after the path") << get('/' + enc + "%00") << "127.0.0.2" << 404;
        QTest::newRow("POST") << get('/' + enc, "Content-Length: 0\r\n", "POST") << "127.0.0.2" << 405;
        QTest::newRow("PUT") << get('/' + enc, {}, "PUT") << "127.0.0.2" << 405;
        // The request line lacks the HTTP version, so it fails as malformed before the correct
        // path can count.
        QTest::newRow("not HTTP") << QByteArray("GET /" + enc + "\r\n\r\n") << "127.0.0.2" << 400;
        QTest::newRow("a head too large") << get('/' + enc, "X: " + QByteArray(20000, 'a') + "\r\n") << "127.0.0.2"
                                          << 431;
    }
    void refuses()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, source);
        QFETCH(int, status);
        const Response r = fetch(m_server.port(), request, QHostAddress(source));
        QCOMPARE(r.status, status);
        QVERIFY(r.body.isEmpty());
        if (status == 405)
            QCOMPARE(r.headers.value("allow"), QByteArray("GET, HEAD"));
    }

    // Without a connected receiver nobody may fetch; the next one named may.
    void onlyTheNamedPeer()
    {
        QVERIFY(refused(fetch(m_server.port(), get(m_url), QHostAddress(QStringLiteral("127.0.0.3")))));
        // A null address stands for no receiver, and even the former peer is then refused.
        m_server.setAllowedPeer(QHostAddress());
        QVERIFY(refused(fetch(m_server.port(), get(m_url))));
        m_server.setAllowedPeer(QHostAddress(QStringLiteral("127.0.0.3")));
        QVERIFY(refused(fetch(m_server.port(), get(m_url))));
        QCOMPARE(fetch(m_server.port(), get(m_url), QHostAddress(QStringLiteral("127.0.0.3"))).status, 200);
        // The tests that follow fetch as kReceiver from the same server.
        m_server.setAllowedPeer(kReceiver);
    }

    // Strangers are closed at once and hold no connection slot: with more
    // of their connections open than the server has slots, the receiver
    // still fetches.
    void strangersHoldNoSlot()
    {
        // The vector keeps the client ends open; a socket destroyed inside the loop would close
        // its connection, and the 20 would never be open together.
        std::vector<std::unique_ptr<QTcpSocket>> strangers;
        for (int i = 0; i < 20; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.3"))));
            socket->connectToHost(QHostAddress::LocalHost, quint16(m_server.port()));
            QVERIFY(socket->waitForConnected(20000));
            socket->write(get(m_url));
            // No event loop runs here to send the buffered request, so it is pushed out by hand.
            QVERIFY(socket->flush());
            strangers.push_back(std::move(socket));
        }
        for (int i = 0; i < 3; ++i) {
            const Response r = fetch(m_server.port(), get(m_url));
            QCOMPARE(r.status, 200);
            QVERIFY(r.body == m_content);
        }
        for (auto &socket : strangers) {
            // The QTRY macro runs the event loop, through which these sockets notice that the
            // server has closed them.
            QTRY_COMPARE_WITH_TIMEOUT(socket->state(), QAbstractSocket::UnconnectedState, 20000);
            const QByteArray answer = socket->readAll();
            QVERIFY2(answer.isEmpty() || answer.startsWith("HTTP/1.1 403 "), answer.constData());
        }
    }

    // A stranger connecting again and again leaves a few lines and a count
    // in the log, not one line per connection; the receiver is served
    // meanwhile.
    void aFloodOfStrangersLeavesAFewLines()
    {
        testenv::LogCapture log;
        const QHostAddress stranger(QStringLiteral("127.0.0.5"));
        const int connections = 1000;
        for (int i = 0; i < connections; ++i) {
            QTcpSocket socket;
            QVERIFY(socket.bind(stranger));
            socket.connectToHost(QHostAddress::LocalHost, quint16(m_server.port()));
            QVERIFY(socket.waitForConnected(20000));
            socket.write(get(m_url));
            // The server logs (or leaves out) its line before it closes.
            while (socket.state() == QAbstractSocket::ConnectedState)
                QVERIFY(socket.waitForDisconnected(20000) || socket.state() != QAbstractSocket::ConnectedState);
        }
        const QStringList lines = log.linesWith({QStringLiteral("127.0.0.5")});
        QVERIFY2(lines.size() < 200, qPrintable(QString::number(lines.size())));
        QVERIFY(!log.linesWith({QStringLiteral("refused a connection from"), QStringLiteral("127.0.0.5")}).isEmpty());
        QVERIFY(!log.linesWith({QStringLiteral("leaving them out"), QStringLiteral("127.0.0.5")}).isEmpty());
        QCOMPARE(fetch(m_server.port(), get(m_url)).status, 200);
    }

    // A picked file that became a folder, or went, is not served.
    void aFileGoneIsNotServed()
    {
        const QString path = m_dir.filePath(QStringLiteral("gone.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // An empty type makes the server fall back to application/octet-stream, as checked below.
        m_server.addFile(path, QString());
        const QByteArray url = '/' + QUrl::toPercentEncoding(path);
        const Response empty = fetch(m_server.port(), get(url));
        QCOMPARE(empty.status, 200);
        QCOMPARE(empty.headers.value("content-type"), QByteArray("application/octet-stream"));
        QCOMPARE(empty.headers.value("content-length"), QByteArray("0"));
        QVERIFY(QFile::remove(path));
        // The path is still on offer, but now names a folder. The 404 shows that the server looks
        // at the file on each request and not just in addFile().
        QVERIFY(QDir().mkdir(path));
        QCOMPARE(fetch(m_server.port(), get(url)).status, 404);
        QVERIFY(QDir().rmdir(path));
        QCOMPARE(fetch(m_server.port(), get(url)).status, 404);
    }

    // A port another program holds is passed over; with none left up to
    // 65535 the server does not start.
    void portSearch()
    {
        QTcpServer held;
        QVERIFY(held.listen(QHostAddress::Any, 9100));
        FileServer second;
        QVERIFY(second.start(9100));
        QCOMPARE(second.port(), 9101);
        QVERIFY(second.start(9200)); // already running: stays where it is
        QCOMPARE(second.port(), 9101);

        QTcpServer last;
        // 65535 is the highest port number, so the search has nowhere to go after it.
        QVERIFY(last.listen(QHostAddress::Any, 65535));
        FileServer none;
        QString error;
        QVERIFY(!none.start(65535, &error));
        QVERIFY(!none.isRunning());
        QVERIFY2(error.contains(QLatin1String("65535")), qPrintable(error));
    }

    // Stopping ends the thread and frees the port, also with a client still
    // connected.
    void stopEndsEverything()
    {
        FileServer server;
        QVERIFY(server.start(9300));
        server.addFile(m_path, QStringLiteral("video/mp4"));
        server.setAllowedPeer(kReceiver);
        QTcpSocket slow;
        QVERIFY(slow.bind(kReceiver));
        slow.connectToHost(QHostAddress::LocalHost, 9300);
        QVERIFY(slow.waitForConnected(20000));
        slow.write(get(m_url));
        // Once the first bytes are here, the server has taken the connection and begun to answer,
        // so stop() meets a client in service and not one still waiting to be accepted.
        QVERIFY(slow.waitForReadyRead(20000));
        server.stop();
        QVERIFY(!server.isRunning());
        // Listening on the same port fails as long as the server's own listening socket is open.
        QTcpServer again;
        QVERIFY(again.listen(QHostAddress::Any, 9300));
    }

private:
    // Members are destroyed in reverse order, so m_server, declared last, is gone before this
    // folder and the files it serves are deleted.
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_content;
    QByteArray m_url;
    FileServer m_server;
};

QTEST_GUILESS_MAIN(TestFileServer)
#include "tst_fileserver.moc"
