// The single-instance protocol between real processes (sa_peer) over the
// per-user local socket, plus a raw client that writes greetings byte by byte
// to check the wire layout independently of the program's own code.
#include "platform/instance.h"
#include "tests/support/privatehome.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>
#include <signal.h>

namespace {

// CRC-16/X.25, bit by bit.
quint16 crcX25(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return quint16(~crc);
}

QByteArray checksumText(quint16 crc)
{
    QByteArray text;
    for (; crc; crc /= 256) {
        const int d = crc % 256;
        text.prepend(char(d < 10 ? d + 48 : (d + 87) % 256));
    }
    return text;
}

QByteArray blockName()
{
    const QByteArray digest = QCryptographicHash::hash("SingleApplicationVexoraScreenShareApp", QCryptographicHash::Sha256);
    return digest.toBase64().replace('/', '_');
}

QByteArray greeting(const QByteArray &name, char kind, quint32 instance)
{
    QByteArray g = name;
    g.append(kind);
    for (int i = 0; i < 4; ++i)
        g.append(char((instance >> (8 * i)) & 0xFF));
    return g + checksumText(crcX25(g));
}

class Peer {
public:
    Peer(const QProcessEnvironment &env, const QStringList &args)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/sa_peer"));
        m_process.setArguments(args);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~Peer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(20000);
        }
    }

    // Waits for the next line that starts with prefix; returns it ("" on timeout).
    QByteArray waitForLine(const QByteArray &prefix, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                m_lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            const int left = timeoutMs - int(timer.elapsed());
            if (left <= 0 || !m_process.waitForReadyRead(left))
                return {};
        }
    }
    QList<QByteArray> otherLines(int waitMs)
    {
        m_process.waitForReadyRead(waitMs);
        QList<QByteArray> lines;
        while (m_process.canReadLine())
            lines << m_process.readLine().trimmed();
        return lines;
    }
    bool finish(int *exitCode = nullptr)
    {
        const bool done = m_process.waitForFinished(30000);
        if (exitCode)
            *exitCode = m_process.exitCode();
        return done && m_process.exitStatus() == QProcess::NormalExit;
    }
    void write(const QByteArray &data) { m_process.write(data); m_process.waitForBytesWritten(20000); }
    void killHard() { ::kill(m_process.processId(), SIGKILL); m_process.waitForFinished(20000); }

private:
    QProcess m_process;
    QList<QByteArray> m_lines;
};

} // namespace

class TestSingleApplication : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_home = std::make_unique<testenv::PrivateHome>();
        QVERIFY(m_home->isValid());
        m_env = m_home->environment();
    }
    void cleanup() { m_home.reset(); }

    void secondariesDrawNumbers()
    {
        Peer primary(m_env, {"--stay"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        Peer second(m_env, {"--stay"});
        QCOMPARE(second.waitForLine("role"), QByteArray("role secondary 1"));
        Peer third(m_env, {});
        QCOMPARE(third.waitForLine("role"), QByteArray("role secondary 2"));
        QVERIFY(third.finish());
        // In mode User a secondary does not connect at start-up.
        QCOMPARE(primary.otherLines(300), QList<QByteArray>());

        // The socket and block files are the user's alone.
        const QString dir = m_home->runtimeDir() + QStringLiteral("/tavelo");
        QCOMPARE(QFileInfo(dir).permissions() & 0x0077, QFile::Permissions());
        QVERIFY(QFileInfo::exists(dir + QLatin1Char('/') + QString::fromLatin1(blockName())));
    }

    void messageReachesPrimary()
    {
        Peer primary(m_env, {"--stay"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        Peer sender(m_env, {"--send", "restore"});
        QCOMPARE(sender.waitForLine("role"), QByteArray("role secondary 1"));
        QCOMPARE(sender.waitForLine("sent"), QByteArray("sent true"));
        QVERIFY(sender.finish());
        QCOMPARE(primary.waitForLine("message"), QByteArray("message 1 restore"));
        QCOMPARE(primary.otherLines(200), QList<QByteArray>());
    }

    // The primary's GUI thread is held up right after it took a connection
    // (a busy machine): the greeting comes meanwhile, and the wait for it
    // runs out before the connection is read. The greeting came in time,
    // and its message is taken.
    void greetingThatCameWhilePrimaryWasHeldUp()
    {
        Peer primary(m_env, {"--stay", "--held-up"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        QLocalSocket socket;
        socket.connectToServer(serverPath());
        QVERIFY(socket.waitForConnected(20000));
        QCOMPARE(primary.waitForLine("taken"), QByteArray("taken"));
        socket.write(greeting(blockName(), 'R', 300) + "hello");
        QVERIFY(socket.waitForBytesWritten(20000));
        socket.disconnectFromServer();
        primary.write("go\n");
        QCOMPARE(primary.waitForLine("message"), QByteArray("message 300 hello"));
    }

    // A sender whose connection the primary closes without answering its
    // greeting (the primary busy with other connections, or the greeting
    // late because the sender was held up) sends again on a new connection;
    // one that gets no answer at all leaves after a while with its message
    // in the connection. A primary of the test's own plays the part.
    void unansweredSender_data()
    {
        QTest::addColumn<bool>("answerTheSecond");
        QTest::newRow("closed unanswered, then answered") << true;
        QTest::newRow("never answered") << false;
    }
    void unansweredSender()
    {
        QFETCH(bool, answerTheSecond);
        QVERIFY(QDir().mkpath(m_home->runtimeDir() + QStringLiteral("/tavelo")));
        QVERIFY(QFile::setPermissions(m_home->runtimeDir() + QStringLiteral("/tavelo"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString path = serverPath();
        plat::LockFile primaryRole; // whoever holds it is the primary
        QVERIFY(primaryRole.open(path + QStringLiteral(".primary")) && primaryRole.tryLock());
        QLocalServer server;
        QVERIFY(server.listen(path));
        const QByteArray expected = greeting(blockName(), 'R', 1);
        // What a connection brings until it ends (or, with the greeting
        // only, until the greeting is complete).
        const auto readFrom = [&](QLocalSocket *connection, bool greetingOnly) {
            QByteArray bytes = connection->readAll();
            while (!(greetingOnly && bytes.size() >= expected.size())
                   && connection->state() == QLocalSocket::ConnectedState && connection->waitForReadyRead(30000))
                bytes += connection->readAll();
            return bytes + connection->readAll();
        };

        Peer sender(m_env, {"--send", "restore"});
        QCOMPARE(sender.waitForLine("role"), QByteArray("role secondary 1"));
        QVERIFY(server.waitForNewConnection(20000));
        QLocalSocket *connection = server.nextPendingConnection();
        if (answerTheSecond) {
            QVERIFY(readFrom(connection, true).startsWith(expected));
            connection->abort();
            QVERIFY2(server.waitForNewConnection(20000), "the sender did not try again");
            connection = server.nextPendingConnection();
            QByteArray bytes = readFrom(connection, true);
            QVERIFY(bytes.startsWith(expected));
            connection->write(QByteArray(1, '\x06'));
            QVERIFY(connection->waitForBytesWritten(20000));
            QCOMPARE(bytes.mid(expected.size()) + readFrom(connection, false), QByteArray("restore"));
        } else {
            QCOMPARE(readFrom(connection, false), expected + "restore");
        }
        QCOMPARE(sender.waitForLine("sent", 30000), QByteArray("sent true"));
        QVERIFY(sender.finish());
    }

    void primaryCannotSend()
    {
        Peer primary(m_env, {"--send", "restore"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        QCOMPARE(primary.waitForLine("sent"), QByteArray("sent false"));
        QVERIFY(primary.finish());
    }

    // Hand-written greetings: only a correct one gets its message through,
    // and the instance number is passed on whole.
    void greetingIsChecked()
    {
        Peer primary(m_env, {"--stay"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        const QString path = m_home->runtimeDir() + QStringLiteral("/tavelo/") + QString::fromLatin1(blockName());

        const QByteArray good = greeting(blockName(), 'R', 300);
        QByteArray wrongChecksum = good;
        wrongChecksum[wrongChecksum.size() - 1] = char(wrongChecksum.at(wrongChecksum.size() - 1) ^ 1);
        const QList<QByteArray> rejected{
            greeting(QByteArray(44, 'A'), 'R', 300) + "wrong name",
            wrongChecksum + "wrong checksum",
            greeting(blockName(), 'X', 300) + "wrong kind",
            blockName() + "R", // incomplete
        };
        for (const QByteArray &bytes : rejected) {
            QLocalSocket socket;
            socket.connectToServer(path);
            QVERIFY(socket.waitForConnected(20000));
            socket.write(bytes);
            QVERIFY(socket.waitForBytesWritten(20000));
            // The primary closes a connection it does not accept, unanswered.
            QVERIFY(socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(20000));
            QCOMPARE(socket.readAll(), QByteArray());
        }
        QCOMPARE(primary.otherLines(200), QList<QByteArray>());

        // The message is everything after the greeting up to the end of the
        // connection, however it was cut into writes.
        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(20000));
        socket.write(good.left(20));
        QVERIFY(socket.waitForBytesWritten(20000));
        socket.write(good.mid(20) + "hello");
        QVERIFY(socket.waitForBytesWritten(20000));
        // A greeting it takes, it answers with one byte.
        QVERIFY(socket.waitForReadyRead(20000));
        QCOMPARE(socket.readAll(), QByteArray("\x06"));
        socket.write(" again");
        QVERIFY(socket.waitForBytesWritten(20000));
        QCOMPARE(primary.otherLines(200), QList<QByteArray>());
        socket.disconnectFromServer();
        QCOMPARE(primary.waitForLine("message"), QByteArray("message 300 hello again"));
        QCOMPARE(primary.otherLines(200), QList<QByteArray>());
    }

    // Local connections cannot hold the primary: it reads them without
    // waiting, drops those whose greeting does not come within 100 ms,
    // holds only a few at once, and refuses a message longer than 64 KB.
    // A message sent afterwards still gets through.
    void connectionsAreBounded()
    {
        Peer primary(m_env, {"--stay"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        const QString path = m_home->runtimeDir() + QStringLiteral("/tavelo/") + QString::fromLatin1(blockName());

        // Waiting 100 ms for each of 300 idle connections on the GUI
        // thread would take half a minute; they are all gone long before.
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < 300; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(path);
        }
        auto stillOpen = [&idle] {
            return std::count_if(idle.begin(), idle.end(), [](const std::unique_ptr<QLocalSocket> &socket) {
                return socket->state() != QLocalSocket::UnconnectedState;
            });
        };
        QTRY_COMPARE_WITH_TIMEOUT(stillOpen(), 0L, 20000);

        QLocalSocket flood;
        flood.connectToServer(path);
        QVERIFY(flood.waitForConnected(20000));
        flood.write(greeting(blockName(), 'R', 7) + QByteArray(70 * 1024, 'x'));
        flood.waitForBytesWritten(20000);
        QVERIFY(flood.state() == QLocalSocket::UnconnectedState || flood.waitForDisconnected(20000));
        QCOMPARE(primary.otherLines(200), QList<QByteArray>());

        Peer sender(m_env, {"--send", "restore"});
        QCOMPARE(sender.waitForLine("sent"), QByteArray("sent true"));
        QVERIFY(sender.finish());
        QCOMPARE(primary.waitForLine("message"), QByteArray("message 1 restore"));
    }

    void handOverWithoutSecondaries()
    {
        Peer primary(m_env, {"--stay"});
        QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
        Peer other(m_env, {"--exclusive"});
        int exitCode = -1;
        QVERIFY(other.finish(&exitCode));
        QCOMPARE(exitCode, 0);
        QCOMPARE(primary.waitForLine("started"), QByteArray("started"));
    }

    void primaryEndsNormallyWhileSecondaryLives()
    {
        auto primary = std::make_unique<Peer>(m_env, QStringList{"--stay"});
        QCOMPARE(primary->waitForLine("role"), QByteArray("role primary 0"));
        Peer secondary(m_env, {"--stay"});
        QCOMPARE(secondary.waitForLine("role"), QByteArray("role secondary 1"));
        primary->write("quit\n");
        int exitCode = -1;
        QVERIFY(primary->finish(&exitCode));
        QCOMPARE(exitCode, 0);
        primary.reset();

        Peer next(m_env, {"--stay"});
        QCOMPARE(next.waitForLine("role"), QByteArray("role primary 0"));
        // The count was kept, and the new primary drew no number.
        Peer later(m_env, {"--send", "hi"});
        QCOMPARE(later.waitForLine("role"), QByteArray("role secondary 2"));
        QCOMPARE(next.waitForLine("message"), QByteArray("message 2 hi"));
    }

    void killedPrimaryLeavesNoLock()
    {
        {
            Peer primary(m_env, {"--stay"});
            QCOMPARE(primary.waitForLine("role"), QByteArray("role primary 0"));
            primary.killHard();
        }
        Peer next(m_env, {"--stay"});
        QCOMPARE(next.waitForLine("role"), QByteArray("role primary 0"));
        Peer sender(m_env, {"--send", "restore"});
        QCOMPARE(sender.waitForLine("sent"), QByteArray("sent true"));
        QCOMPARE(next.waitForLine("message"), QByteArray("message 1 restore"));
    }

private:
    // The primary's local socket (and, with a suffix, its lock files).
    QString serverPath() const
    {
        return m_home->runtimeDir() + QStringLiteral("/tavelo/") + QString::fromLatin1(blockName());
    }

    std::unique_ptr<testenv::PrivateHome> m_home;
    QProcessEnvironment m_env;
};

QTEST_GUILESS_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
