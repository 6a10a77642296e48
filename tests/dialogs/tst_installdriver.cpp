// The virtual display driver check under the test X server: the device
// lists from a fixture sysfs and procfs, the service and the virtual monitor
// deciding whether the installer is needed, the installer started from its
// setting without a shell, and the program folder recorded at construction.
#include "core/datafolder.h"
#include "core/writeapppathtoregistry.h"
#include "dialogs/dialoginstalldriver.h"
#include "tests/support/catalogue.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/screenshot.h"

#include <QLabel>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <vector>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A small system: two input devices (a keyboard with key repeat, a mouse)
// beside a power button, two USB devices and a hub interface, two network
// interfaces and loopback, one sound card, the board.
void writeFixture(const QString &root)
{
    writeFile(root + "/proc/bus/input/devices",
              "I: Bus=0019 Vendor=0000 Product=0001 Version=0000\n"
              "N: Name=\"Power Button\"\nH: Handlers=kbd event0 \nB: EV=3\n\n"
              "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
              "N: Name=\"AT Translated Set 2 keyboard\"\nS: Sysfs=/devices/platform/i8042/serio0/input/input1\n"
              "H: Handlers=sysrq kbd leds event1 \nB: EV=120013\n\n"
              "I: Bus=0003 Vendor=046d Product=c52b Version=0111\n"
              "N: Name=\"Logitech USB Receiver Mouse\"\nH: Handlers=mouse0 event2 \nB: EV=17\n\n");
    writeFile(root + "/sys/bus/usb/devices/1-1/product", "USB Receiver\n");
    writeFile(root + "/sys/bus/usb/devices/1-1/idVendor", "046d\n");
    writeFile(root + "/sys/bus/usb/devices/1-1/idProduct", "c52b\n");
    writeFile(root + "/sys/bus/usb/devices/1-1:1.0/bInterfaceClass", "03\n");
    writeFile(root + "/sys/bus/usb/devices/2-3/product", "Webcam C270\n");
    for (const char *net : {"eno1", "lo", "wlp2s0"})
        writeFile(root + "/sys/class/net/" + net + "/address", "00:11:22:33:44:55\n");
    writeFile(root + "/proc/asound/cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
                                           "                      HDA Intel PCH at 0xf7f10000 irq 32\n");
    writeFile(root + "/sys/class/dmi/id/product_name", "ThinkPad X1\n");
    writeFile(root + "/sys/class/dmi/id/board_name", "20KH\n");
}

QByteArray deviceText(int classIndex, int member, const QString &root, int size = 1024, int *result = nullptr)
{
    std::vector<char> buffer(size_t(size), '\0');
    const int r = readDeviceInfo(member, classIndex, buffer.data(), size, root);
    if (result)
        *result = r;
    return QByteArray(buffer.data());
}

} // namespace

class TestInstallDriver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        QVERIFY(m_data.install());
        QVERIFY(testenv::installEnglishCatalogue(m_english));
        writeFixture(m_root.path());
    }

    void deviceLists_data()
    {
        QTest::addColumn<int>("classIndex");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("mice") << 0 << QByteArray("Logitech USB Receiver Mouse\n");
        QTest::newRow("system") << 1 << QByteArray("ThinkPad X1\n20KH\n");
        QTest::newRow("USB devices, not interfaces") << 2 << QByteArray("USB Receiver\nWebcam C270\n");
        QTest::newRow("network without loopback") << 3 << QByteArray("eno1\nwlp2s0\n");
        QTest::newRow("keyboards, not buttons") << 4 << QByteArray("AT Translated Set 2 keyboard\n");
        QTest::newRow("sound cards") << 5 << QByteArray("HDA Intel PCH\n");
    }
    void deviceLists()
    {
        QFETCH(int, classIndex);
        int result = -1;
        QTEST(deviceText(classIndex, -1, m_root.path(), 1024, &result), "text");
        QCOMPARE(result, 0);
    }

    void deviceListEdges()
    {
        // Cut at the buffer: the text up to the bound intact, zero-terminated.
        QCOMPARE(deviceText(2, -1, m_root.path(), 8), QByteArray("USB Rec"));
        // One device as labelled lines.
        const QByteArray one = deviceText(2, 0, m_root.path());
        QVERIFY2(one.startsWith("Device Description:\tUSB Receiver\nHardware ID:\t046d:c52b\n"), one.constData());
        int result = 0;
        QCOMPARE(deviceText(2, 5, m_root.path(), 1024, &result), QByteArray());
        QCOMPARE(result, ENODEV);
        // No source: an error, and the buffer as it was.
        char buffer[16] = "kept";
        QCOMPARE(readDeviceInfo(-1, 5, buffer, sizeof buffer, m_home.path()), ENOENT);
        QCOMPARE(QByteArray(buffer), QByteArray("kept"));
        QCOMPARE(readDeviceInfo(-1, 6, buffer, sizeof buffer, m_root.path()), EINVAL);

        // The refusals of getDeviceInfo come before any device is looked at.
        QCOMPARE(getDeviceInfo(-1, 0, -1, buffer, sizeof buffer), -1);
        QCOMPARE(getDeviceInfo(2, -1, -1, buffer, sizeof buffer), -1);
        QCOMPARE(getDeviceInfo(2, 0, -1, nullptr, 1024), -2);
        QCOMPARE(QByteArray(buffer), QByteArray("kept"));
    }

    // Without the remote-control service the installer is needed. With it,
    // the test X server (an X11 session with Composite, which has no output
    // to spare for a virtual monitor) still lacks the virtual monitor that
    // the extended screen needs: the installer is needed too.
    void needsInstall()
    {
        DialogInstallDriver dialog;
        QVERIFY(!dialog.isServiceInstalled());
        QVERIFY(dialog.needsInstall());

        writeFile(m_home.filePath("config/systemd/user/VSystemRemoteService.service"), "[Service]\n");
        QVERIFY(dialog.isServiceInstalled());
        QVERIFY(isWindows10Build15063OrLater());
        QVERIFY(!dialog.isVirtualMonitorPresent());
        QVERIFY(dialog.needsInstall());
        QFile::remove(m_home.filePath("config/systemd/user/VSystemRemoteService.service"));
    }

    // The installer comes from the setting and is started as a program file,
    // never read as a command; anything else is only logged.
    void launchHelper()
    {
        const QString marker = m_home.filePath("started");
        const QString script = m_home.filePath("installer dir/install $(touch pwned).sh");
        writeFile(script, "#!/bin/sh\npwd > \"$0.cwd\"\necho \"$#\" > '" + marker.toUtf8() + "'\n");
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QSettings(settingsIniPath(), QSettings::IniFormat).setValue("driverInstaller/program", script);
        QCOMPARE(DialogInstallDriver::installerProgram(), script);
        DialogInstallDriver dialog;
        dialog.launchHelper();
        QTRY_COMPARE_WITH_TIMEOUT(QFile(marker).exists(), true, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(script + ".cwd"), 20000);
        QFile cwd(script + ".cwd");
        QVERIFY(cwd.open(QIODevice::ReadOnly));
        QCOMPARE(cwd.readAll().trimmed(), QCoreApplication::applicationDirPath().toUtf8());
        QFile count(marker);
        QVERIFY(count.open(QIODevice::ReadOnly));
        QCOMPARE(count.readAll().trimmed(), QByteArray("0"));
        QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
        QVERIFY(!QFile::exists(m_home.filePath("installer dir/pwned")));

        // A file that may not be executed is not started; nor is a missing one.
        QFile::remove(marker);
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner));
        dialog.launchHelper();
        QSettings(settingsIniPath(), QSettings::IniFormat).remove("driverInstaller/program");
        QCOMPARE(DialogInstallDriver::installerProgram(),
                 QCoreApplication::applicationDirPath() + QStringLiteral("/VexoraPublicExpand"));
        dialog.launchHelper();
        QVERIFY(!QFile::exists(marker));
    }

    // Building the dialog records the program's folder; the dialog itself,
    // never shown by the program, is drawn once for a person to look at.
    void recordsTheProgramFolder()
    {
        QSettings(settingsIniPath(), QSettings::IniFormat).remove("Vexora/path");
        DialogInstallDriver dialog;
        QSettings settings(registryIniPath(), QSettings::IniFormat);
        QCOMPARE(settings.value("Vexora/path").toString(), QCoreApplication::applicationDirPath() + "/");
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.size(), QSize(370, 220));
        QCOMPARE(dialog.findChild<QLabel *>("label_title")->text(), QStringLiteral("Tavelo"));
        QCOMPARE(dialog.findChild<QLabel *>("label_msg")->text(),
                 QStringLiteral("The first time run the Tavelo need to install the driver, otherwise the virtual "
                                "expansion screen can't be used."));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        testenv::keepScreenshot(dialog.grab().toImage(), QStringLiteral("dialog-install-driver"));
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_root;
    testenv::PrivateDataFolder m_data;
    QTranslator m_english;
};

QTEST_MAIN(TestInstallDriver)
#include "tst_installdriver.moc"
