// The real program crashes on purpose (TAVELO_TEST_CRASH) in a private home:
// the dump and the crash log appear with their names and content, the report
// is posted as a form to a local HTTP server, the program restarts once after
// the full upload wait, and a crash right after a restart does not loop.
//
// The test process is a child subreaper, so the crashed program, its reporter
// process and the restarted program all end up as its children; the test
// waits until every one of them has ended.
#include "tests/support/privatehome.h"
#include "tests/support/testenv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString taveloPath()
{
    return testenv::binaryDir() + QStringLiteral("/app/tavelo");
}

// A small HTTP server that records every request and answers with a fixed body.
class FormCollector : public QObject {
public:
    struct Request {
        QByteArray head;
        QByteArray body;
    };

    explicit FormCollector(const QByteArray &replyBody) : m_reply(replyBody)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/crash_report.php").arg(m_server.serverPort()); }
    QList<Request> requests;

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        const QRegularExpression lengthRe(QStringLiteral("(?im)^content-length:\\s*(\\d+)"));
        const int length = lengthRe.match(QString::fromLatin1(head)).captured(1).toInt();
        if (buffer.size() < end + 4 + length)
            return;
        requests << Request{head, buffer.mid(end + 4, length)};
        m_buffers.remove(socket);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                      + QByteArray::number(m_reply.size()) + "\r\n\r\n" + m_reply);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_reply;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

struct Form {
    QStringList names;
    QMap<QString, QString> values;
};

Form parseForm(const QByteArray &body)
{
    Form form;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        const QString name = QUrl::fromPercentEncoding(pair.left(eq));
        form.names << name;
        form.values[name] = QUrl::fromPercentEncoding(pair.mid(eq + 1));
    }
    return form;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Checks a report's layout; returns its frame lines.
QStringList checkReport(const QString &report, const QString &errorCode)
{
    QStringList frames;
    if (!report.endsWith(QLatin1String("\r\n"))) {
        qWarning("report does not end with CRLF");
        return {};
    }
    QStringList lines = report.split(QStringLiteral("\r\n"));
    lines.removeLast();
    if (lines.size() < 5 || lines.at(0) != QStringLiteral("ErrorCode:") + errorCode
        || !QRegularExpression(QStringLiteral("^Address:[0-9A-F]{8,16}$")).match(lines.at(1)).hasMatch()
        || !QRegularExpression(QStringLiteral("^Flags:[0-9A-F]{8}$")).match(lines.at(2)).hasMatch()
        || lines.at(3) != QLatin1String("Version:V2.0.627") || lines.at(4) != QLatin1String("CallStack:")) {
        qWarning("unexpected report head: %s", qPrintable(lines.mid(0, 5).join(QLatin1Char('|'))));
        return {};
    }
    const QRegularExpression frameRe(QStringLiteral("^.+\\(\\):\\[.+\\]\\(File:.+@Line.+\\)$"));
    for (int i = 5; i < lines.size(); ++i) {
        if (!frameRe.match(lines.at(i)).hasMatch()) {
            qWarning("bad frame line: %s", qPrintable(lines.at(i)));
            return {};
        }
        frames << lines.at(i);
    }
    return frames;
}

} // namespace

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY2(QFileInfo::exists(taveloPath()), qPrintable(taveloPath()));
        // Orphaned descendants (the reporter, the restarted program) become our children.
        QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    }

    void crashReportsRestartsOnceAndDoesNotLoop()
    {
        testenv::PrivateHome home;
        FormCollector server(QByteArrayLiteral("{\"status\":\"OK\"}"));
        QVERIFY(server.listen());
        setEndpoint(home, server.url());

        const QList<int> signals_ = runUntilAllEnded(home, "segv");
        // The program crashed, restarted once, crashed again, and stopped there.
        QCOMPARE(signals_, QList<int>({SIGSEGV, SIGSEGV}));
        const QString log = QString::fromUtf8(readFile(dataFolder(home) + QStringLiteral("/Tavelo.txt")));
        QCOMPARE(log.count(QStringLiteral("Vexora Client Start by EXE")), 2);
        QVERIFY(log.contains(QLatin1String("not restarting")));
        QVERIFY(!QFileInfo::exists(dataFolder(home) + QStringLiteral("/crash-pending.txt")));

        // Two posts with the six fields in order.
        QCOMPARE(server.requests.size(), 2);
        for (const FormCollector::Request &request : qAsConst(server.requests)) {
            QVERIFY(request.head.startsWith("POST /crash_report.php HTTP/1.1\r\n"));
            QVERIFY(request.head.contains("Content-Type: application/x-www-form-urlencoded\r\n"));
            const Form form = parseForm(request.body);
            QCOMPARE(form.names, QStringList({"tv_mac_address", "tv_ip_address", "tv_device_name", "tv_check_table",
                                              "log_code", "log_message"}));
            QCOMPARE(form.values["tv_device_name"], QHostInfo::localHostName());
            QCOMPARE(form.values["tv_check_table"], QString("1"));
            QCOMPARE(form.values["log_code"], QString("101"));
            const QStringList frames = checkReport(form.values["log_message"], QStringLiteral("C0000005"));
            QVERIFY(!frames.isEmpty());
            QVERIFY(frames.size() <= 100);
            QVERIFY2(frames.first().contains(QLatin1String("writeToUnmappedAddress():[tavelo](File:")),
                     qPrintable(frames.first()));
            QVERIFY(frames.filter(QStringLiteral("crashForTestIfAsked():[tavelo]")).size() == 1);
        }

        // The crash logs hold exactly what was posted.
        const QDir logs(home.home() + QStringLiteral("/Documents/Vexora_Log"));
        const QStringList logNames = logs.entryList(QDir::Files, QDir::Name);
        QCOMPARE(logNames.size(), 2);
        const QRegularExpression logName(QStringLiteral("^crash-\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.log$"));
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(logName.match(logNames.at(i)).hasMatch(), qPrintable(logNames.at(i)));
            QCOMPARE(QString::fromUtf8(readFile(logs.filePath(logNames.at(i)))),
                     parseForm(server.requests.at(i).body).values["log_message"]);
        }

        // Two dumps in the data folder, each with the process's memory map.
        const QStringList dumps = QDir(dataFolder(home)).entryList({"Tavelo_*.dmp"}, QDir::Files, QDir::Name);
        QCOMPARE(dumps.size(), 2);
        for (const QString &name : dumps) {
            QVERIFY2(QRegularExpression(QStringLiteral("^Tavelo_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.dmp$"))
                         .match(name).hasMatch(),
                     qPrintable(name));
            const QByteArray dump = readFile(dataFolder(home) + QLatin1Char('/') + name);
            QVERIFY(dump.startsWith("TVLDUMP1"));
            QVERIFY(dump.contains("/app/tavelo\n"));
            QVERIFY(dump.endsWith(QByteArray(8, '\0')));
        }

        // The reporter read the reply (its lines go to the log, not the
        // terminal), and waited the full 2000 ms before restarting.
        QCOMPARE(log.count(QStringLiteral("sendCrashMessage_Finish")), 2);
        QCOMPARE(log.count(QStringLiteral(" result status OK")), 2);
        const qint64 posted = timeOfLine(log, QStringLiteral("carsh message:"), 0);
        const qint64 restarted = timeOfLine(log, QStringLiteral("Vexora Client Start by EXE"), 1);
        QVERIFY2(restarted - posted >= 2000, qPrintable(QString::number(restarted - posted)));
    }

    // A stack overflow is reported from the spare stack; without a usable
    // Documents folder there is no crash log but the upload still happens.
    void stackOverflowWithoutDocumentsFolder()
    {
        testenv::PrivateHome home;
        FormCollector server(QByteArrayLiteral("{\"status\":\"ok\"}"));
        QVERIFY(server.listen());
        setEndpoint(home, server.url());
        QFile blocker(home.home() + QStringLiteral("/Documents"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        markRecentRestart(home);

        const QList<int> signals_ = runUntilAllEnded(home, "stack");
        QCOMPARE(signals_, QList<int>({SIGSEGV}));
        QCOMPARE(server.requests.size(), 1);
        const QStringList frames =
            checkReport(parseForm(server.requests.at(0).body).values["log_message"], QStringLiteral("C00000FD"));
        QCOMPARE(frames.size(), 100);
        QVERIFY(frames.first().contains(QLatin1String("recurseForever():[tavelo]")));
        QVERIFY(QFileInfo(home.home() + QStringLiteral("/Documents")).isFile());
        QCOMPARE(readFile(dataFolder(home) + QStringLiteral("/Tavelo.txt")).count(" result status error"), 1);
        QCOMPARE(QDir(dataFolder(home)).entryList({"Tavelo_*.dmp"}, QDir::Files).size(), 1);
    }

    // With the endpoint setting empty nothing is sent; the report is still written.
    void abortWithoutEndpoint()
    {
        testenv::PrivateHome home;
        FormCollector server(QByteArrayLiteral("{\"status\":\"OK\"}"));
        QVERIFY(server.listen());
        setEndpoint(home, QString());
        markRecentRestart(home);

        const QList<int> signals_ = runUntilAllEnded(home, "abort");
        QCOMPARE(signals_, QList<int>({SIGABRT}));
        QCOMPARE(server.requests.size(), 0);
        const QDir logs(home.home() + QStringLiteral("/Documents/Vexora_Log"));
        const QStringList logNames = logs.entryList(QDir::Files);
        QCOMPARE(logNames.size(), 1);
        QVERIFY(!checkReport(QString::fromUtf8(readFile(logs.filePath(logNames.first()))), QStringLiteral("40000015"))
                     .isEmpty());
    }

private:
    static QString dataFolder(const testenv::PrivateHome &home)
    {
        return home.dataHome() + QStringLiteral("/TaveloClient");
    }

    static void setEndpoint(const testenv::PrivateHome &home, const QString &url)
    {
        QDir().mkpath(dataFolder(home));
        QSettings settings(dataFolder(home) + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("crash/report_url"), url);
    }

    // As if the program had just been restarted after a crash: the next crash
    // is not followed by another restart.
    static void markRecentRestart(const testenv::PrivateHome &home)
    {
        QFile stamp(dataFolder(home) + QStringLiteral("/crash-restart.txt"));
        QVERIFY(stamp.open(QIODevice::WriteOnly));
        stamp.write(QByteArray::number(QDateTime::currentSecsSinceEpoch()) + '\n');
    }

    // The time (ms since the epoch) of the n-th log line that contains text.
    static qint64 timeOfLine(const QString &log, const QString &text, int n)
    {
        for (const QString &line : log.split(QLatin1Char('\n'))) {
            if (line.contains(text) && n-- == 0)
                return QDateTime::fromString(line.mid(6, 23), QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
                    .toMSecsSinceEpoch();
        }
        return -1;
    }

    // Ends the processes that are our children now (as subreaper: every
    // descendant of the program), by their ids.
    static void killChildren()
    {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(entry));
            const int close = stat.lastIndexOf(')');
            if (close < 0)
                continue;
            const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
            if (fields.size() > 1 && fields.at(1).toLongLong() == ::getpid())
                ::kill(pid_t(entry.toLongLong()), SIGKILL);
        }
        while (::waitpid(-1, nullptr, 0) > 0) {
        }
    }

    // Starts the program with the crash trigger, serves events until every
    // descendant has ended, and returns the signals that ended processes
    // (and the negated code of any process that exited with another code than 0).
    QList<int> runUntilAllEnded(const testenv::PrivateHome &home, const QByteArray &crashKind)
    {
        QProcessEnvironment env = home.environment();
        env.insert(QStringLiteral("TAVELO_TEST_CRASH"), QString::fromLatin1(crashKind));
        QList<QByteArray> envStrings;
        for (const QString &entry : env.toStringList())
            envStrings << entry.toLocal8Bit();
        std::vector<char *> envp;
        for (QByteArray &entry : envStrings)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        const QByteArray program = QFile::encodeName(taveloPath());
        const QByteArray output = QFile::encodeName(home.path() + QStringLiteral("/output.txt"));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(home.home()).constData());
        char *argv[] = {const_cast<char *>(program.constData()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, program.constData(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            qWarning("posix_spawn failed: %d", rc);
            return {};
        }

        QList<int> signals_;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 90000) {
            QTest::qWait(20);
            int status = 0;
            pid_t done;
            while ((done = ::waitpid(-1, &status, WNOHANG)) > 0) {
                if (WIFSIGNALED(status))
                    signals_ << WTERMSIG(status);
                else if (WEXITSTATUS(status) != 0) // the reporter and the restarts end cleanly
                    signals_ << -WEXITSTATUS(status);
            }
            if (done < 0 && errno == ECHILD)
                return signals_;
        }
        qWarning("descendants still running after 90 s");
        killChildren();
        return signals_;
    }
};

QTEST_GUILESS_MAIN(TestCrash)
#include "tst_crash.moc"
