// The pure rules of the casting engine: packet headers and timestamps,
// start codes, the shared window's visibility machine, the slide-show rule
// and the secure-desktop frame reader.

#include "engine/desktop_namager.h"
#include "engine/slideshow.h"
#include "engine/videopacket.h"
#include "engine/windowvisibility.h"
#include "platform/securedesktop.h"

#include <QSharedMemory>
#include <QtTest>

#include <cstring>

class TestCastingHelpers : public QObject {
    Q_OBJECT

private slots:
    void videoTimestamp_data()
    {
        QTest::addColumn<quint32>("tick");
        QTest::addColumn<quint64>("stamp");
        QTest::newRow("1234 ms") << quint32(1234) << ((quint64(1) << 32) | quint32(234000.0 * 4294967296.0 * 0.000001));
        QTest::newRow("whole second") << quint32(5000) << (quint64(5) << 32);
        QTest::newRow("999 ms") << quint32(999) << quint64(quint32(999000.0 * 4294967296.0 * 0.000001));
        QTest::newRow("wrap edge") << quint32(0xffffffff)
                                   << ((quint64(4294967) << 32) | quint32(295000.0 * 4294967296.0 * 0.000001));
    }
    void videoTimestamp()
    {
        QFETCH(quint32, tick);
        QFETCH(quint64, stamp);
        QCOMPARE(videopacket::tickTimestamp(tick), stamp);
    }

    void videoHeaderBytes()
    {
        uchar header[videopacket::HeaderSize];
        std::memset(header, 0xee, sizeof header);
        videopacket::writeHeader(header, 0x01020304, videopacket::TypeFrame, 1234);
        const QByteArray expected = QByteArray::fromHex("04030201" "0101" "0000")
            + QByteArray::fromHex("8b6ce73b" "01000000") + QByteArray(112, '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(header), sizeof header).toHex(), expected.toHex());
        QCOMPARE(quint32(234000.0 * 4294967296.0 * 0.000001), 0x3be76c8bu);
    }

    void startCode_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("offset");
        QTest::newRow("at the start") << QByteArray::fromHex("0000000165aa") << 0;
        QTest::newRow("after junk") << QByteArray::fromHex("09f0000000016588") << 2;
        QTest::newRow("three-byte code only") << QByteArray::fromHex("00000165aabb") << -1;
        QTest::newRow("at the very end is not taken") << QByteArray::fromHex("aa00000001") << -1;
        QTest::newRow("one byte after it") << QByteArray::fromHex("aa0000000165") << 1;
        QTest::newRow("too short") << QByteArray::fromHex("000000") << -1;
        QTest::newRow("empty") << QByteArray() << -1;
    }
    void startCode()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, offset);
        QCOMPARE(desktop_namager::findStartCode(reinterpret_cast<const uchar *>(data.constData()), data.size()),
                 offset);
    }

    void windowVisibility_data()
    {
        // Shown (S) or not (-) per pass, and which passes capture (C) or skip (.).
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("captures");
        QTest::newRow("a new window waits 8 passes") << "SSSSSSSSSSS" << "........CCC";
        QTest::newRow("a window hidden from the start") << "-----" << "CCCCC";
        QTest::newRow("minimised: 61 passes, then captured anyway")
            << QString(9, 'S') + QString(63, '-') << QString(8, '.') + "C" + QString(61, '.') + "CC";
        QTest::newRow("restored after a minimise waits 8 again")
            << QString(9, 'S') + "--" + QString(10, 'S') << QString(8, '.') + "C.." + QString(8, '.') + "CC";
        QTest::newRow("shown briefly then hidden") << "SSS---" << "...CCC";
    }
    void windowVisibility()
    {
        QFETCH(QString, shown);
        QFETCH(QString, captures);
        WindowVisibility v;
        QString got;
        for (QChar c : shown)
            got += v.pass(c == QLatin1Char('S')) ? QLatin1Char('C') : QLatin1Char('.');
        QCOMPARE(got, captures);
    }

    void slideShow_data()
    {
        const QRect screen(0, 0, 1920, 1080);
        QTest::addColumn<QString>("process");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("slideShow");
        QTest::newRow("WPS Presentation full screen") << "wpp" << "talk.pptx" << screen << true;
        QTest::newRow("WPS full screen") << "wps" << "" << screen << true;
        QTest::newRow("WPS Presentation in a window") << "wpp" << "talk.pptx" << QRect(0, 0, 1920, 1050) << false;
        QTest::newRow("Impress slide show") << "soffice.bin" << "Presenting: talk.odp" << screen << true;
        QTest::newRow("Impress editor full screen") << "soffice.bin" << "talk.odp - LibreOffice Impress" << screen
                                                    << false;
        QTest::newRow("Writer full screen") << "soffice.bin" << "notes.odt - LibreOffice Writer" << screen << false;
        QTest::newRow("another program") << "firefox-esr" << "Slides" << screen << false;
        QTest::newRow("Windows name") << "wpp.exe" << "" << screen << false;
        QTest::newRow("offset by one") << "wpp" << "" << QRect(1, 0, 1920, 1080) << false;
    }
    void slideShow()
    {
        QFETCH(QString, process);
        QFETCH(QString, title);
        QFETCH(QRect, rect);
        QFETCH(bool, slideShow);
        QCOMPARE(slideshow::isSlideShow(process, title, rect, QRect(0, 0, 1920, 1080)), slideShow);
    }

    void secureDesktopFrame()
    {
        const QString flagKey = QStringLiteral("tst_castinghelpers_flag");
        const QString frameKey = QStringLiteral("tst_castinghelpers_frame");
        plat::SecureDesktopFrames frames(flagKey, frameKey);
        uchar dst[64];
        QVERIFY(!frames.isShown()); // no blocks at all
        QVERIFY(!frames.readFrame(dst, 16));

        QSharedMemory flag(flagKey);
        QVERIFY(flag.create(4));
        qint32 value = 2;
        std::memcpy(flag.data(), &value, 4);
        QVERIFY(!frames.isShown());
        value = 1;
        std::memcpy(flag.data(), &value, 4);
        QVERIFY(frames.isShown());

        QSharedMemory frame(frameKey);
        QVERIFY(frame.create(4 + 16));
        qint32 count = 16;
        std::memcpy(frame.data(), &count, 4);
        std::memset(static_cast<char *>(frame.data()) + 4, 0x5a, 16);
        std::memset(dst, 0, sizeof dst);
        QVERIFY(frames.readFrame(dst, 16));
        QCOMPARE(int(dst[15]), 0x5a);
        QCOMPARE(int(dst[16]), 0);
        QVERIFY(!frames.readFrame(dst, 12)); // a count other than the frame size

        // A count larger than the block (the block may have been rounded
        // up to a page, so claim far more): never read.
        count = 1 << 20;
        std::memcpy(frame.data(), &count, 4);
        std::vector<uchar> big(static_cast<size_t>(count));
        QVERIFY(!frames.readFrame(big.data(), count));
        count = -4;
        std::memcpy(frame.data(), &count, 4);
        QVERIFY(!frames.readFrame(dst, 16));
    }
};

QTEST_GUILESS_MAIN(TestCastingHelpers)
#include "tst_castinghelpers.moc"
