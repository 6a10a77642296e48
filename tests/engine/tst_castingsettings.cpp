// The settings readers and the virtual-monitor picking rule.

#include "core/datafolder.h"
#include "engine/castingsettings.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Creates the folder first, since QFile::open does not make missing directories. The content is
// flushed and closed when f goes out of scope, so a reader called afterwards sees the whole file.
// A failing QVERIFY marks the test as failed but returns only from this helper; the caller carries
// on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

plat::MonitorInfo monitor(const char *name, const QRect &geom, bool primary = false)
{
    return plat::MonitorInfo{QString::fromLatin1(name), geom, primary};
}

} // namespace

// QTest::addColumn and QFETCH pass the list through Qt's meta-type system, so its type must be
// declared. The macro specialises a Qt template and therefore stands outside the anonymous
// namespace.
Q_DECLARE_METATYPE(QList<plat::MonitorInfo>)

class TestCastingSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // A value inherited from the shell would override the ini entry and break the expected
        // empty name in missingKeysGiveTheDefaults().
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
    }

    // QtTest runs this after each test function and each data row, so no ini file leaks into the
    // next one.
    void cleanup()
    {
        QFile::remove(settingsIniPath());
        QFile::remove(vexoraIniPath());
    }

    void missingKeysGiveTheDefaults()
    {
        writeFile(vexoraIniPath(), "[General]\nother=1\n");
        writeFile(settingsIniPath(), "[other]\nsomething=2\n");
        QCOMPARE(readClientName(), QString());
        QCOMPARE(readAspectRatio(), 0);
        QCOMPARE(readSoundEnable(), 1);
        QCOMPARE(readExtendScreenEnable(), 0);
        QCOMPARE(readVirtualAudioEnable(), 1);
        QCOMPARE(readVolume(), 100);
        QCOMPARE(virtualMonitorName(), QString());
        // The first round had both files without the keys; from here the files themselves are
        // gone, and the defaults must be the same.
        cleanup();
        QCOMPARE(readSoundEnable(), 1);
        QCOMPARE(readVolume(), 100);
    }

    void valuesAreReadFromTheirFiles()
    {
        // The bytes c3 bc are the UTF-8 form of U+00FC, so the name comes out right only if the
        // file is decoded as UTF-8.
        writeFile(vexoraIniPath(), "[General]\nclient_name=B\xc3\xbcro PC\nAspectRatio=2\nsound_enable=0\n"
                                   "extend_screen_enable=1\n");
        // sound_enable=5 is a decoy: the expected 0 proves that the value comes from the other
        // file. volume sits in the [other] group, not in [General].
        writeFile(settingsIniPath(), "[General]\nextend_screen_enable=1\nvirtual_audio_enable=0\n"
                                     "virtual_output=HDMI-2\nsound_enable=5\n[other]\nvolume=35\n");
        QCOMPARE(readClientName(), QStringLiteral("B\u00fcro PC"));
        QCOMPARE(readAspectRatio(), 2);
        QCOMPARE(readSoundEnable(), 0);
        QCOMPARE(readExtendScreenEnable(), 1);
        QCOMPARE(readVirtualAudioEnable(), 0);
        QCOMPARE(readVolume(), 35);
        QCOMPARE(virtualMonitorName(), QStringLiteral("HDMI-2"));
        // HDMI-2 is still in the file, so this shows that the environment variable wins over it.
        qputenv("TAVELO_VIRTUAL_OUTPUT", "VIRTUAL1");
        QCOMPARE(virtualMonitorName(), QStringLiteral("VIRTUAL1"));
        // cleanup() removes only files, so the variable has to be dropped here.
        qunsetenv("TAVELO_VIRTUAL_OUTPUT");
    }

    void aChangedFileCountsAtTheNextCall()
    {
        writeFile(vexoraIniPath(), "[General]\nAspectRatio=1\n");
        QCOMPARE(readAspectRatio(), 1);
        // The added client_name also changes the file's size, so the two versions differ even if
        // both writes share a timestamp.
        writeFile(vexoraIniPath(), "[General]\nAspectRatio=3\nclient_name=x\n");
        QCOMPARE(readAspectRatio(), 3);
    }

    void virtualMonitorPick_data()
    {
        QTest::addColumn<QList<plat::MonitorInfo>>("monitors");
        QTest::addColumn<QString>("configured");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QRect>("geom");
        const QRect primary(0, 0, 1920, 1080);
        QTest::newRow("none") << QList<plat::MonitorInfo>{monitor("DUMMY0", primary, true)} << QString() << false
                              << QRect();
        QTest::newRow("dummy output right of the primary")
            << QList<plat::MonitorInfo>{monitor("DUMMY0", primary, true), monitor("DUMMY1", QRect(1920, 0, 1280, 720))}
            << QString() << true << QRect(1920, 0, 1280, 720);
        QTest::newRow("a spare output of a real driver")
            << QList<plat::MonitorInfo>{monitor("eDP-1", primary, true), monitor("VIRTUAL1", QRect(1920, 0, 800, 600))}
            << QString() << true << QRect(1920, 0, 800, 600);
        QTest::newRow("a real second monitor is not the virtual one")
            << QList<plat::MonitorInfo>{monitor("eDP-1", primary, true), monitor("HDMI-1", QRect(1920, 0, 800, 600))}
            << QString() << false << QRect();
        QTest::newRow("the primary never counts unless named")
            << QList<plat::MonitorInfo>{monitor("VIRTUAL1", primary, true)} << QString() << false << QRect();
        // DUMMY1 would be picked if no name were configured; the name leads to HDMI-1 instead, at
        // a negative x left of the primary.
        QTest::newRow("configured name, exact")
            << QList<plat::MonitorInfo>{monitor("eDP-1", primary, true), monitor("DUMMY1", QRect(1920, 0, 10, 10)),
                                        monitor("HDMI-1", QRect(-800, 0, 800, 600))}
            << QStringLiteral("HDMI-1") << true << QRect(-800, 0, 800, 600);
        QTest::newRow("configured name is case-sensitive")
            << QList<plat::MonitorInfo>{monitor("eDP-1", primary, true), monitor("HDMI-1", QRect(1920, 0, 8, 6))}
            << QStringLiteral("hdmi-1") << false << QRect();
        // DUMMY1 and DUMMY2 both qualify, and the later list entry is expected.
        QTest::newRow("the last match wins")
            << QList<plat::MonitorInfo>{monitor("DUMMY0", primary, true), monitor("DUMMY1", QRect(1920, 0, 10, 10)),
                                        monitor("DUMMY2", QRect(1930, 0, 20, 20))}
            << QString() << true << QRect(1930, 0, 20, 20);
    }
    void virtualMonitorPick()
    {
        QFETCH(QList<plat::MonitorInfo>, monitors);
        QFETCH(QString, configured);
        // A marker that no row uses, so a write to geom shows up when nothing is found.
        QRect geom(1, 2, 3, 4);
        QTEST(findVirtualMonitor(monitors, configured, &geom), "found");
        QFETCH(bool, found);
        if (found)
            QTEST(geom, "geom");
        else
            QCOMPARE(geom, QRect(1, 2, 3, 4));
    }
};


QTEST_GUILESS_MAIN(TestCastingSettings)
#include "tst_castingsettings.moc"
