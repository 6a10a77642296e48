// The desktop shortcut in a private home: its file name from the receiver's
// name, what desktop-file-validate says of it, what it starts (launched by
// gio as a desktop does, with this test program standing in for the client),
// the one-shortcut rule, and the password kept off the launcher and the log.
#include "core/datafolder.h"
#include "core/desktopshortcut.h"
#include "platform/desktopentry.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <sys/stat.h>

namespace {

// When this variable names a file, the program only writes its arguments
// there as a JSON array and exits: what a launcher started it with.
const char kRecordArgv[] = "TAVELO_TEST_RECORD_ARGV";

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString execLineOf(const QString &path)
{
    for (const QByteArray &line : readFile(path).split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return QString();
}

int fileMode(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class TestDesktopShortcut : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        QVERIFY(m_data.install());
        m_desktop = plat::desktop::desktopFolder();
        QVERIFY2(m_desktop.startsWith(m_home.path()), qPrintable(m_desktop));
    }
    void init()
    {
        QDir(m_desktop).removeRecursively();
        writeShortcutPath(QString());
    }

    // The file is named after the receiver, made safe as a file name.
    void fileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Meeting Room" << "Meeting Room.desktop";
        QTest::newRow("Vexora") << "Vexora" << "Vexora(1).desktop";
        QTest::newRow("vexora keeps its name") << "vexora" << "vexora.desktop";
        QTest::newRow("no name: the address") << "" << "192.168.1.5.desktop";
        QTest::newRow("quotes, slashes, leading dash") << "-\"Living\" Room/TV's \\ 5%" << "\"Living\" Room_TV's \\ 5%.desktop";
        QTest::newRow("climbing out stays in") << "../../x" << "_.._x.desktop";
        QTest::newRow("nothing usable: the address") << "\x01\x02..." << "192.168.1.5.desktop";
    }
    void fileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QVERIFY(createShortcutWithInfor(name, QStringLiteral("192.168.1.5"), QString(), 0, false));
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files | QDir::Hidden), QStringList{file});
        QCOMPARE(readShortcutPath(), m_desktop + QLatin1Char('/') + file);
    }

    // A receiver whose name holds every character that could go wrong gives
    // a launcher the validator accepts, owner-only, that starts the client
    // with exactly the receiver's address, the share and the marker word.
    void launcherStartsTheClientWithTheReceiver()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
            QSKIP("desktop-file-validate and gio are needed");
        const QString name = QStringLiteral("-\"Living\" Room/TV $HOME `x` 100%");
        QVERIFY(createShortcutWithInfor(name, QStringLiteral("10.0.0.7"), QString(), 2, false));
        const QString path = readShortcutPath();
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).absolutePath(), m_desktop);
        QCOMPARE(fileMode(path), 0700);

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {path});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray complaints = validate.readAll();
        QVERIFY2(validate.exitCode() == 0 && !complaints.contains("error"), (complaints + readFile(path)).constData());
        const QByteArray content = readFile(path);
        QVERIFY(content.contains("\nComment=Vexora lnk to share screen\n"));
        QVERIFY(content.contains("\nPath=" + QCoreApplication::applicationDirPath().toUtf8() + "\n"));

        const QString out = m_home.filePath(QStringLiteral("argv.json"));
        QProcess launch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kRecordArgv), out);
        launch.setProcessEnvironment(env);
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), path});
        QVERIFY(launch.waitForFinished(30000));
        QVERIFY2(launch.exitCode() == 0, launch.readAll().constData());
        QTRY_VERIFY_WITH_TIMEOUT(!readFile(out).isEmpty(), 20000);
        QStringList got;
        for (const QJsonValue &v : QJsonDocument::fromJson(readFile(out)).array())
            got << v.toString();
        QCOMPARE(got, (QStringList{QCoreApplication::applicationFilePath(), "10.0.0.7", "DEDerivo", "Shortcut"}));
    }

    // The share word: the extended screen when it is on, whatever the mode.
    void modeWord_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("extend");
        QTest::addColumn<QString>("word");
        QTest::newRow("none") << 0 << false << "ShareScreen";
        QTest::newRow("screen") << 1 << false << "ShareScreen";
        QTest::newRow("receiver's screen") << 2 << false << "DEDerivo";
        QTest::newRow("extended screen") << 3 << false << "ShareExtendScreen";
        QTest::newRow("extended screen on") << 2 << true << "ShareExtendScreen";
    }
    void modeWord()
    {
        QFETCH(int, mode);
        QFETCH(bool, extend);
        QFETCH(QString, word);
        QVERIFY(createShortcutWithInfor(QStringLiteral("TV"), QStringLiteral("192.168.1.5"), QString(), mode, extend));
        QVERIFY2(execLineOf(readShortcutPath()).endsWith(QStringLiteral(" 192.168.1.5 ") + word + " Shortcut"),
                 qPrintable(execLineOf(readShortcutPath())));
    }

    // One shortcut at a time: B replaces A. A stored path that is not one of
    // the program's launchers in the desktop folder is never deleted.
    void oneShortcutAtATime()
    {
        QVERIFY(createShortcutWithInfor(QStringLiteral("A"), QStringLiteral("10.0.0.1"), QString(), 0, false));
        QVERIFY(createShortcutWithInfor(QStringLiteral("B"), QStringLiteral("10.0.0.2"), QString(), 0, false));
        QCOMPARE(QDir(m_desktop).entryList(QDir::Files), QStringList{"B.desktop"});
        QCOMPARE(readShortcutPath(), m_desktop + QStringLiteral("/B.desktop"));

        const QString notes = m_desktop + QStringLiteral("/notes.txt");
        const QString elsewhere = m_home.filePath(QStringLiteral("C.desktop"));
        for (const QString &precious : {notes, elsewhere}) {
            QFile f(precious);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            writeShortcutPath(precious);
            QVERIFY(createShortcutWithInfor(QStringLiteral("C"), QStringLiteral("10.0.0.3"), QString(), 0, false));
            QVERIFY2(QFile::exists(precious), qPrintable(precious));
        }
        // Making the same shortcut again leaves it in place.
        QVERIFY(createShortcutWithInfor(QStringLiteral("C"), QStringLiteral("10.0.0.3"), QString(), 0, false));
        QVERIFY(QFile::exists(m_desktop + QStringLiteral("/C.desktop")));
    }

    // The password never reaches the launcher, the command line or the log;
    // it waits in an owner-only file for a start with the shortcut's address.
    void passwordStaysPrivate()
    {
        const QString password = QStringLiteral("s3cret \"pw\" 50%");
        testenv::LogCapture log;
        QVERIFY(createShortcutWithInfor(QStringLiteral("TV"), QStringLiteral("10.0.0.9"), password, 0, false));
        QVERIFY(!readFile(readShortcutPath()).contains("s3cret"));
        QVERIFY(!log.lines().join('\n').contains(QStringLiteral("s3cret")));
        QVERIFY(log.contains(QStringLiteral("parameter: \"10.0.0.9 ShareScreen Shortcut\"")));
        QCOMPARE(readShortcutPassword(QStringLiteral("10.0.0.9")), password);
        QCOMPARE(readShortcutPassword(QStringLiteral("10.0.0.8")), QString());
        QCOMPARE(fileMode(dataFolder() + QStringLiteral("/shortcut-password.json")), 0600);

        // A shortcut to a receiver without a password leaves none behind.
        QVERIFY(createShortcutWithInfor(QStringLiteral("TV"), QStringLiteral("10.0.0.9"), QString(), 0, false));
        QCOMPARE(readShortcutPassword(QStringLiteral("10.0.0.9")), QString());
    }

private:
    QTemporaryDir m_home;
    testenv::PrivateDataFolder m_data;
    QString m_desktop;
};

int main(int argc, char *argv[])
{
    const QByteArray record = qgetenv(kRecordArgv);
    if (!record.isEmpty()) {
        QJsonArray args;
        for (int i = 0; i < argc; ++i)
            args.append(QString::fromUtf8(argv[i]));
        QFile out(QString::fromLocal8Bit(record));
        return out.open(QIODevice::WriteOnly) && out.write(QJsonDocument(args).toJson()) > 0 ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestDesktopShortcut test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopshortcut.moc"
