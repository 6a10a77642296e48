// The platform layer's links to the rest of the desktop: desktop entries
// (checked by desktop-file-validate and started by gio the way a desktop
// starts them), program launch, the service stand-in over fake unit folders
// and a fake /proc, the device lists over a fake sysfs and procfs, and the
// on-screen keyboard over a stand-in program.

#include "platform/desktopentry.h"
#include "platform/devices.h"
#include "platform/onscreenkeyboard.h"
#include "platform/processes.h"
#include "platform/services.h"
#include "platform/shell.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Parent folders are made first, so a test can plant a deep path such as proc/4242/cmdline in one
// call. A failed open or a short write gives false, so callers wrap it in QVERIFY.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A missing file and an empty one both read as an empty array, so a caller that must tell them
// apart checks QFile::exists as well.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A test that cannot run must not pass quietly in CI.
#define REQUIRE_PROGRAM(name) \
    do { \
        if (QStandardPaths::findExecutable(QStringLiteral(name)).isEmpty()) { \
            if (qEnvironmentVariableIsSet("CI")) \
                QFAIL(name " is not installed (tools/install-deps)"); \
            QSKIP(name " is not installed"); \
        } \
    } while (0)

// Arguments that a shell or a careless Exec line would read differently.
const QStringList kNastyArguments = {
    QStringLiteral("two words"), QStringLiteral("quote\"d"), QStringLiteral("it's"), QStringLiteral("back\\slash"),
    QStringLiteral("50%"), QStringLiteral("%f"), QStringLiteral("$HOME"), QStringLiteral("`id`"),
    QStringLiteral("semi;colon && rm -rf x"), QStringLiteral("~"), QStringLiteral("new\nline\ttab"),
    QStringLiteral(""), QStringLiteral("Pin:12 34"), QStringLiteral("Wohnzimmer-Fernseher Ж"),
};

} // namespace

// The slots share no members: each one that needs files builds its own QTemporaryDir and hands
// that root to the code it checks. A slot ending in _data only fills the table, and the slot of
// the same name then runs once per row.
class TestPlatformServices : public QObject {
    Q_OBJECT

private slots:
    // Expected text for a single Exec argument. Reserved characters put the whole argument in
    // double quotes, and inside them the double quote, dollar, backtick and backslash also take a
    // backslash. A percent sign is doubled with or without quotes, so "50 %f" becomes "50 %%f" in
    // quotes because of its blank.
    void execArgumentQuoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "192.168.1.5" << "192.168.1.5";
        QTest::newRow("blank") << "two words" << "\"two words\"";
        // Without the pair of quotes an empty argument would vanish from the line and shift those
        // after it.
        QTest::newRow("empty") << "" << "\"\"";
        // A percent sign opens a field code in an Exec line, and two of them stand for one. It is
        // not a reason for quotes by itself.
        QTest::newRow("percent") << "50%" << "50%%";
        QTest::newRow("percent quoted") << "50 %f" << "\"50 %%f\"";
        QTest::newRow("double quote") << "a\"b" << "\"a\\\"b\"";
        QTest::newRow("dollar") << "$HOME" << "\"\\$HOME\"";
        QTest::newRow("backtick") << "`id`" << "\"\\`id\\`\"";
        // Read without the C++ escapes, a\b becomes "a\\b". This is the quoting of the argument
        // alone; a desktop file's string values have their own backslash escapes on top of it.
        QTest::newRow("backslash") << "a\\b" << "\"a\\\\b\"";
        QTest::newRow("single quote") << "it's" << "\"it's\"";
        QTest::newRow("tilde") << "~" << "\"~\"";
        QTest::newRow("semicolon") << "a;b" << "\"a;b\"";
    }
    void execArgumentQuoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(plat::desktop::quoteExecArgument(argument), quoted);
    }

    // A round trip: the entry starts python3 with a one-line script that dumps its arguments as
    // JSON, the validator judges the file, gio launches it, and the dump must equal the list that
    // went in.
    void desktopEntryIsValidAndStartsWithTheSameArguments()
    {
        // The macro returns from the function it stands in, so these checks belong in the slot
        // itself, ahead of any work.
        REQUIRE_PROGRAM("desktop-file-validate");
        REQUIRE_PROGRAM("gio");
        REQUIRE_PROGRAM("python3");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("argv.json"));
        plat::desktop::DesktopEntry entry;
        // A backslash begins an escape sequence in a desktop file's values, so this name tries the
        // writer's escaping outside the Exec line too.
        entry.name = QStringLiteral("Living Room \\ \"TV\"");
        entry.comment = QStringLiteral("Vexora lnk to share screen");
        entry.program = QStandardPaths::findExecutable(QStringLiteral("python3"));
        // Under python3 -c, sys.argv[0] is "-c" and sys.argv[1] is the output path, so
        // sys.argv[2:] starts exactly at the first nasty argument. JSON keeps empty strings and
        // embedded newlines apart, which a plain text dump would not.
        entry.arguments = QStringList{QStringLiteral("-c"),
                                      QStringLiteral("import sys, json; open(sys.argv[1], 'w').write(json.dumps(sys.argv[2:]))"),
                                      out}
            + kNastyArguments;
        entry.workingDirectory = dir.path();
        entry.icon = QStringLiteral("video-display");
        const QString path = dir.filePath(QStringLiteral("Living Room.desktop"));
        QString error;
        QVERIFY2(plat::desktop::writeDesktopEntry(path, entry, &error), qPrintable(error));

        // The mask drops the file type and leaves the permission bits. The match is exact: the
        // owner's execute bit must be there, and the group and others must have nothing.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);

        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {path});
        QVERIFY(validate.waitForFinished(30000));
        const QByteArray complaints = validate.readAll();
        // Warnings and hints do not fail the test, only a non-zero exit or the word "error" on
        // either stream. The file's text goes into the message, since the folder is deleted when
        // the slot ends.
        QVERIFY2(validate.exitCode() == 0 && !complaints.contains("error"),
                 (complaints + "\n" + readFile(path)).constData());

        // gio splits the Exec line as a desktop does; the program must get
        // every argument exactly as it was given.
        QProcess launch;
        launch.setProcessChannelMode(QProcess::MergedChannels);
        launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), path});
        QVERIFY(launch.waitForFinished(30000));
        QVERIFY2(launch.exitCode() == 0, launch.readAll().constData());
        // gio may exit before the program it started has finished. Python also creates the file
        // empty before the text reaches it, so existence alone would let the read come too early.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out) && !readFile(out).isEmpty(), 20000);
        QStringList got;
        // Text that does not parse gives an empty array, so a broken dump fails at the comparison
        // below.
        for (const QJsonValue &v : QJsonDocument::fromJson(readFile(out)).array())
            got << v.toString();
        QCOMPARE(got, kNastyArguments);
    }

    // Two writes to one path must leave only the second content, and every refused write must
    // leave that content as it was.
    void desktopEntryReplacesAtomicallyAndRefusesWhatItCannotWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tv.desktop"));
        plat::desktop::DesktopEntry entry;
        entry.name = QStringLiteral("TV");
        entry.program = QStringLiteral("/usr/bin/tavelo");
        entry.arguments = QStringList{QStringLiteral("10.0.0.5"), QStringLiteral("ShareScreen")};
        QVERIFY(plat::desktop::writeDesktopEntry(path, entry));
        entry.arguments = QStringList{QStringLiteral("10.0.0.6"), QStringLiteral("ShareScreen")};
        QVERIFY(plat::desktop::writeDesktopEntry(path, entry));
        // The newline in the searched text pins the end of the line, so leftovers of the first
        // write or an extra argument would not match.
        QVERIFY(readFile(path).contains("Exec=/usr/bin/tavelo 10.0.0.6 ShareScreen\n"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("tv.desktop")});

        // Taken after the good writes, and compared once both refusals below have had their chance
        // to damage the file.
        const QByteArray before = readFile(path);
        QString error;
        // A control character in the name is the only thing wrong here. The name is put right
        // again before the program is cleared, so each refusal has a single cause.
        entry.name = QStringLiteral("TV\x01");
        QVERIFY(!plat::desktop::writeDesktopEntry(path, entry, &error));
        QVERIFY(!error.isEmpty());
        entry.name = QStringLiteral("TV");
        entry.program.clear();
        QVERIFY(!plat::desktop::writeDesktopEntry(path, entry, &error));
        QCOMPARE(readFile(path), before);
        entry.program = QStringLiteral("/usr/bin/tavelo");
        // The writer does not create the folder of the entry; it refuses, and the message has to
        // contain the folder's name.
        QVERIFY(!plat::desktop::writeDesktopEntry(dir.filePath(QStringLiteral("missing/tv.desktop")), entry, &error));
        QVERIFY(error.contains(QLatin1String("missing")));
    }

    // Slashes become underscores, control characters are dropped, and leading dots, blanks and
    // dashes are removed. So "../../etc/passwd" turns into ".._.._etc_passwd" and then loses its
    // first two dots. A stem may come out empty, as for "...", and the caller must be ready for
    // that.
    void safeFileStems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stem");
        QTest::newRow("plain") << "Living Room TV" << "Living Room TV";
        QTest::newRow("path") << "../../etc/passwd" << "_.._etc_passwd";
        QTest::newRow("option") << "-rf" << "rf";
        QTest::newRow("hidden") << " .hidden" << "hidden";
        // The literals are split because a hex escape takes every hex digit that follows: "\x01b"
        // would be one character, not a control character and a "b".
        QTest::newRow("controls and bidi") << QString::fromUtf8("a\x01" "b\xe2\x80\xae" "c\n") << "abc";
        // The slash turns into an underscore that stops the stripping at the front, so the dot
        // after it survives while the trailing blank goes.
        QTest::newRow("nothing left") << " ./. " << "_.";
        QTest::newRow("only dots") << "..." << "";
        // The bound counts UTF-8 bytes, not characters: this letter takes two, so 128 bytes hold
        // 64 of the 100.
        QTest::newRow("cyrillic bounded") << QString(100, QChar(0x416)) << QString(64, QChar(0x416));
        // Twenty letters and a four-byte emoji make 24 bytes against a bound of 22. Two bytes of
        // the emoji would fit, but it is dropped whole.
        QTest::newRow("emoji never halved") << QString(20, QLatin1Char('a')) + QString::fromUtf8("\xf0\x9f\x98\x80") << QString(20, QLatin1Char('a'));
    }
    void safeFileStems()
    {
        QFETCH(QString, name);
        QFETCH(QString, stem);
        // Comparing with a QByteArray compares the text of the tag; two plain char pointers would
        // compare addresses.
        const int bound = QTest::currentDataTag() == QByteArray("emoji never halved") ? 22 : 128;
        QCOMPARE(plat::desktop::safeFileStem(name, bound), stem);
    }

    void desktopFolderIsTheUsersDesktop()
    {
        QCOMPARE(plat::desktop::desktopFolder(), QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    }

    // The started program happens to be sh, but its arguments are passed as a list, so nothing may
    // interpret them on the way. The script gets the output path as $0 and the tricky strings as
    // "$@".
    void programsStartWithoutAShell()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("args"));
        const QStringList tricky{QStringLiteral("a b"), QStringLiteral("$(touch pwned)"), QStringLiteral(";ls"),
                                 QStringLiteral("*")};
        qint64 pid = 0;
        // printf repeats its format for each argument, giving one line apiece. The text goes to a
        // temporary name and is renamed when complete, so the wait below can rely on existence
        // alone.
        QVERIFY(plat::shell::startProgram(QStringLiteral("sh"),
                                          QStringList{QStringLiteral("-c"),
                                                      QStringLiteral("printf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0\""),
                                                      out}
                                              + tricky,
                                          dir.path(), &pid));
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 20000);
        QCOMPARE(readFile(out), tricky.join(QLatin1Char('\n')).toUtf8() + '\n');
        // The program runs in this folder, so an expanded $(touch pwned) would have left its file
        // here.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("pwned"))));
        QVERIFY(!plat::shell::startProgram(dir.filePath(QStringLiteral("no-such-program"))));

        // A test launcher that does not start programs refuses them.
        struct Quiet : plat::shell::Launcher {
            bool openLocalFile(const QString &) override { return true; }
            bool revealInFolder(const QString &) override { return true; }
        } quiet;
        plat::shell::Launcher *previous = plat::shell::setLauncher(&quiet);
        QVERIFY(!plat::shell::startProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("true")}));
        // The launcher is shared by the whole process and quiet lives on this stack frame, so the
        // previous one has to be back in place before quiet goes out of scope.
        plat::shell::setLauncher(previous);
    }

    // Both files hold the same text, so only the mode bits can tell them apart; the shebang line
    // counts for nothing.
    void executableFiles()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(writeFile(plain, "#!/bin/sh\n"));
        const QString script = dir.filePath(QStringLiteral("script"));
        QVERIFY(writeFile(script, "#!/bin/sh\n"));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString link = dir.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(script, link));
        QVERIFY(plat::shell::isExecutableFile(script));
        // The link is followed and its target judged.
        QVERIFY(plat::shell::isExecutableFile(link));
        QVERIFY(!plat::shell::isExecutableFile(plain));
        QVERIFY(!plat::shell::isExecutableFile(dir.path())); // a folder is searchable, not a program
        QVERIFY(!plat::shell::isExecutableFile(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(!plat::shell::isExecutableFile(QString()));
    }

    void servicesFromUnitFoldersAndProc()
    {
        QTemporaryDir dir;
        const QString system = dir.filePath(QStringLiteral("system"));
        const QString user = dir.filePath(QStringLiteral("user"));
        // The unit file is in lower case while the service is asked for in mixed case below, so
        // the lookup must bridge the difference.
        QVERIFY(writeFile(system + QStringLiteral("/vsystemremoteservice.service"), "[Service]\n"));
        QVERIFY(writeFile(user + QStringLiteral("/masked.service"), "[Service]\n"));
        // A unit linked to /dev/null is masked. The link sits in the first folder of the list and
        // must win over the real unit of the same name in the second.
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), system + QStringLiteral("/masked.service")));
        QVERIFY(writeFile(user + QStringLiteral("/other.socket"), "[Socket]\n"));
        // It lies one level above both unit folders, where "../outside" would lead if a name were
        // joined to a folder unchecked.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("outside.service")), "[Service]\n"));
        const QStringList dirs{system, user};
        QVERIFY(plat::service::isInstalled(QStringLiteral("VSystemRemoteService"), dirs));
        QVERIFY(!plat::service::isInstalled(QStringLiteral("masked"), dirs));
        QVERIFY(!plat::service::isInstalled(QStringLiteral("other"), dirs));
        QVERIFY(!plat::service::isInstalled(QStringLiteral("../outside"), dirs));
        QVERIFY(!plat::service::isInstalled(QString(), dirs));
        QVERIFY(plat::service::unitDirectories().contains(QStringLiteral("/etc/systemd/system")));

        // A fake process table: the process name comes from the command line.
        const QString proc = dir.filePath(QStringLiteral("proc"));
        // The size is given because the array would otherwise end at the NUL that separates
        // arguments in cmdline: 32 bytes of path, the NUL and 5 bytes of "--run" make 38.
        QVERIFY(writeFile(proc + QStringLiteral("/4242/cmdline"), QByteArray("/opt/vexora/VSystemRemoteService\0--run", 38)));
        QVERIFY(writeFile(proc + QStringLiteral("/4242/status"), "Name:\tVSystemRemote\nUid:\t1000\t0\t0\t0\n"));
        QVERIFY(writeFile(proc + QStringLiteral("/4243/status"), "Name:\tx\nUid:\t1000\t1000\t1000\t1000\n"));
        QVERIFY(writeFile(proc + QStringLiteral("/4244/status"), "Name:\tx\nUid:\tgarbage\n"));
        QVERIFY(plat::service::isRunning(QStringLiteral("vsystemremoteservice"), proc));
        // The Name line of the status file says exactly this, yet it must not match: only the last
        // path part of the first argument counts, compared without regard to case.
        QVERIFY(!plat::service::isRunning(QStringLiteral("VSystemRemote"), proc));
        QVERIFY(!plat::service::isRunning(QString(), proc));

        // The effective id is the second one of the line.
        QCOMPARE(plat::processEffectiveUid(4242, proc), qint64(0));
        QCOMPARE(plat::processEffectiveUid(4243, proc), qint64(1000));
        // An unreadable id and a process that does not exist both give -1, which cannot be
        // mistaken for root's 0.
        QCOMPARE(plat::processEffectiveUid(4244, proc), qint64(-1));
        QCOMPARE(plat::processEffectiveUid(4245, proc), qint64(-1));
        // A root process is privileged only for a program that is not root itself.
        QCOMPARE(plat::isProcessPrivileged(4242, proc), ::geteuid() != 0);
        QVERIFY(!plat::isProcessPrivileged(4243, proc));
    }

    // Every field of a device, as a settings window shows it for one device:
    // drivers from the "driver" links, where each device sits, and the
    // sources that are missing or hold less than usual.
    void deviceFieldsFromAFakeTree_data()
    {
        QTest::addColumn<int>("deviceClass");
        QTest::addColumn<QStringList>("devices"); // description|hardware id|driver|location
        // Its block in the input list has no "S:" line, so the location stays empty; the
        // keyboard's block has one.
        QTest::newRow("mice") << int(plat::DeviceClass::Mice)
                              << QStringList{"Touchpad|Bus=0018 Vendor=06cb||"};
        QTest::newRow("keyboards") << int(plat::DeviceClass::Keyboards)
                                   << QStringList{"Keyboard|Bus=0011 Vendor=0001||/devices/serio0/input/input1"};
        QTest::newRow("system without a board name")
            << int(plat::DeviceClass::System) << QStringList{"Desk PC|||product_name"};
        // The hardware id joins idVendor and idProduct, the driver is the name of the folder the
        // link points to, and the location is the device's own folder name.
        QTest::newRow("USB device with its driver")
            << int(plat::DeviceClass::Usb) << QStringList{"Stick|0781:5567|usb-storage|1-2"};
        QTest::newRow("network interface with its driver")
            << int(plat::DeviceClass::Network) << QStringList{"eth0|aa:bb:cc:dd:ee:ff|e1000e|eth0"};
        // The text after the colon has no " - " between a driver and a name, so all of it is the
        // description. The location keeps the padding inside the brackets.
        QTest::newRow("sound card without a driver name")
            << int(plat::DeviceClass::SoundCards) << QStringList{"Loopback|||1 [Loopback       ]"};
    }
    // Each row builds the same full tree and lists one class from it, so a device that slips into
    // the wrong class shows up as an extra entry.
    void deviceFieldsFromAFakeTree()
    {
        QFETCH(int, deviceClass);
        QFETCH(QStringList, devices);
        QTemporaryDir root;
        const QString r = root.path();
        QVERIFY(writeFile(r + "/proc/bus/input/devices",
                          "I: Bus=0018 Vendor=06cb\nN: Name=\"Touchpad\"\nH: Handlers=mouse1 event5\nB: EV=b\n\n"
                          "I: Bus=0011 Vendor=0001\nN: Name=\"Keyboard\"\nS: Sysfs=/devices/serio0/input/input1\n"
                          "H: Handlers=kbd event1\nB: EV=120013\n"));
        QVERIFY(writeFile(r + "/sys/class/dmi/id/product_name", "Desk PC\n"));
        // A lone newline stands for a board name that is present but blank; it must not show up as
        // a field.
        QVERIFY(writeFile(r + "/sys/class/dmi/id/board_name", "\n"));
        QVERIFY(writeFile(r + "/sys/bus/usb/devices/1-2/product", "Stick\n"));
        QVERIFY(writeFile(r + "/sys/bus/usb/devices/1-2/idVendor", "0781\n"));
        QVERIFY(writeFile(r + "/sys/bus/usb/devices/1-2/idProduct", "5567\n"));
        QVERIFY(QDir().mkpath(r + "/sys/bus/usb/drivers/usb-storage"));
        QVERIFY(QFile::link(r + "/sys/bus/usb/drivers/usb-storage", r + "/sys/bus/usb/devices/1-2/driver"));
        QVERIFY(writeFile(r + "/sys/class/net/eth0/address", "aa:bb:cc:dd:ee:ff\n"));
        QVERIFY(QDir().mkpath(r + "/sys/bus/pci/drivers/e1000e"));
        QVERIFY(QDir().mkpath(r + "/sys/class/net/eth0/device"));
        // For a network interface the driver link hangs below its device folder, not beside the
        // address as it does for the USB device.
        QVERIFY(QFile::link(r + "/sys/bus/pci/drivers/e1000e", r + "/sys/class/net/eth0/device/driver"));
        QVERIFY(writeFile(r + "/proc/asound/cards", " 1 [Loopback       ]: Loopback\n"));

        const auto cls = plat::DeviceClass(deviceClass);
        QList<plat::DeviceInfo> found;
        QVERIFY(plat::listDevices(cls, &found, r));
        QStringList got;
        // Empty fields stay visible as neighbouring bars, so a value that lands in the wrong field
        // fails the comparison.
        for (const plat::DeviceInfo &d : found)
            got << QStringList{d.description, d.hardwareId, d.driver, d.location}.join('|');
        QCOMPARE(got, devices);

        // Without its source a class cannot be listed, and what the caller
        // already had stays as it was.
        QTemporaryDir empty;
        // One blank entry is enough to show whether a failed listing cleared or extended the
        // caller's list.
        QList<plat::DeviceInfo> kept{plat::DeviceInfo()};
        QVERIFY(!plat::listDevices(cls, &kept, empty.path()));
        QCOMPARE(kept.size(), 1);
    }

    void onScreenKeyboardStartsAndStops()
    {
        // A copy of the stand-in under a name of this run's own: the
        // keyboard is found by its program's name among every process of
        // the machine, and another run of this test (or another test with
        // the same stand-in) is none of this one's business.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("osk-%1").arg(QCoreApplication::applicationPid()));
        // QFile::copy carries the permissions over, so the copy can be executed like the original.
        QVERIFY(QFile::copy(QStringLiteral(TAVELO_FAKE_KEYBOARD), program));
        plat::OnScreenKeyboard keyboard(program);
        QCOMPARE(keyboard.processName(), QFileInfo(program).fileName());
        QVERIFY(!keyboard.isRunning());
        QVERIFY(keyboard.start());
        // A started program may take a moment to show under its own name, so this is polled.
        QTRY_VERIFY_WITH_TIMEOUT(keyboard.isRunning(), 20000);
        QVERIFY(keyboard.stop());
        // Checked at once, without polling: stop() may report success only when the process is
        // already gone.
        QVERIFY(!keyboard.isRunning());

        QVERIFY(!plat::OnScreenKeyboard(QStringLiteral("tavelo-no-such-keyboard")).start());
        QCOMPARE(plat::OnScreenKeyboard().processName(), QStringLiteral("onboard"));
    }
};

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestPlatformServices)
#include "tst_platformservices.moc"
