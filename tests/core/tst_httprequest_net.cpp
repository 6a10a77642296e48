#include "core/httprequest.h"
#include "tests/support/testenv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>

namespace {

// Steps the parser the way the casting session and the heartbeat do: wait
// for data, then let the parser take what is waiting, until the reply is
// complete or aborted (or five seconds pass).
void readReply(HttpRequest &reply, QTcpSocket &socket)
{
    QElapsedTimer timer;
    timer.start();
    while (reply.state() < HttpRequest::Complete && timer.elapsed() < 5000) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(500))
            continue;
        while (socket.bytesAvailable() > 0 && reply.state() < HttpRequest::Complete)
            reply.readSocketData(&socket);
    }
}

} // namespace

class TestHttpRequestNet : public QObject {
    Q_OBJECT
private slots:
    // Two replies from a real peer, cut into TCP segments at awkward places:
    // the first stops exactly at its body, the second is read from the rest.
    void repliesOverLoopback()
    {
        REQUIRE_PRIVATE_NETWORK();
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QProcess sender;
        sender.setProcessChannelMode(QProcess::ForwardedChannels);
        sender.start(QStringLiteral("python3"),
                     {testenv::sourceDir() + QStringLiteral("/tests/core/httpsender.py"),
                      QString::number(server.serverPort())});
        QVERIFY(sender.waitForStarted());
        QVERIFY(server.waitForNewConnection(10000));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QVERIFY(socket);

        HttpRequest first;
        readReply(first, *socket);
        QCOMPARE(first.state(), HttpRequest::Complete);
        QCOMPARE(first.body(), QByteArray("hello world"));
        QCOMPARE(first.header("CSeq"), QByteArray("1"));
        QCOMPARE(first.header("Session"), QByteArray("1234"));
        QCOMPARE(first.peerAddress(), QHostAddress(QHostAddress::LocalHost));

        HttpRequest second;
        readReply(second, *socket);
        QCOMPARE(second.state(), HttpRequest::Complete);
        QCOMPARE(second.body(), QByteArray("bye"));
        QCOMPARE(second.header("CSeq"), QByteArray("2"));

        socket->close();
        QVERIFY(sender.waitForFinished(10000));
        QCOMPARE(sender.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sender.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHttpRequestNet)
#include "tst_httprequest_net.moc"
