// A 3840x2160 screen cast by the mirroring loop (on an X server of the
// test's own, to the receiver simulator) at the receiver's size: halved,
// as it is, and scaled by libswscale. Only the rows that change are copied
// and converted; whatever changed last, and wherever the pointer went, the
// last picture the receiver decodes is the screen as ffmpeg scales it.

#include "core/socketporttool.h"
#include "engine/desktop_namager.h"
#include "platform/screen.h"
#include "platform/screencapture.h"
#include "platform/window.h"
#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"
#include "tests/support/xpainter.h"
#include "tests/support/xserverprocess.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using testenv::XPainter;

namespace {

constexpr int ScreenWidth = 3840;
constexpr int ScreenHeight = 2160;

// The screen as it is now (BGRA), scaled by ffmpeg (area averaging) to
// width x height, as RGB bytes.
QByteArray screenScaledByFfmpeg(int width, int height)
{
    plat::ScreenGrabber screen(QRect(0, 0, ScreenWidth, ScreenHeight));
    if (!screen.grab())
        return QByteArray();
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                                            QStringLiteral("%1x%2").arg(ScreenWidth).arg(ScreenHeight), "-i", "-",
                                            "-vf", QStringLiteral("scale=%1:%2:flags=area").arg(width).arg(height),
                                            "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForStarted(60000))
        return QByteArray();
    ffmpeg.write(reinterpret_cast<const char *>(screen.data()), screen.byteCount());
    ffmpeg.closeWriteChannel();
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    return ffmpeg.readAllStandardOutput();
}

// The last picture of the stream in file, decoded by ffmpeg, as RGB bytes.
QByteArray lastDecoded(const QString &file)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-v", "error", "-f", "h264", "-i", file, "-vf", "reverse", "-frames:v",
                                            "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QByteArray();
    return ffmpeg.readAllStandardOutput();
}

// The largest mean absolute difference of any band of 8 rows.
double worstBand(const QByteArray &a, const QByteArray &b, int width, int height, int *worstRow)
{
    const auto *pa = reinterpret_cast<const uchar *>(a.constData());
    const auto *pb = reinterpret_cast<const uchar *>(b.constData());
    double worst = 0;
    for (int top = 0; top < height; top += 8) {
        const int bottom = qMin(height, top + 8);
        qint64 sum = 0;
        for (int i = top * width * 3; i < bottom * width * 3; ++i)
            sum += qAbs(int(pa[i]) - int(pb[i]));
        const double mean = double(sum) / double((bottom - top) * width * 3);
        if (mean > worst) {
            worst = mean;
            *worstRow = top;
        }
    }
    return worst;
}

} // namespace

class TestLargeScreenCast : public QObject {
    Q_OBJECT

private:
    testenv::XServerProcess xvfb;
    QTemporaryDir logs;
    std::unique_ptr<XPainter> painter;
    testenv::ReceiverSim sim;

    // Waits until the receiver got a few more pictures: the loop has
    // grabbed the screen at least once since.
    bool settle()
    {
        const QJsonObject picture{{"service", "video"}, {"event", "packet"}, {"type", 257}};
        return sim.waitEvents(picture, 3, 60000, sim.mark()).size() >= 3;
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
            QSKIP("needs Xvfb and ffmpeg");
        QString why;
        QVERIFY2(xvfb.start(program,
                            {QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("%1x%2x24").arg(ScreenWidth).arg(ScreenHeight), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp"), QStringLiteral("-noreset")},
                            500, logs.filePath(QStringLiteral("xvfb.log")), &why),
                 qPrintable(why));
        qputenv("DISPLAY", xvfb.display().toLocal8Bit());
        QStandardPaths::setTestModeEnabled(true);
        QDir::setCurrent(QDir::tempPath()); // no "Vexora.ini" in the working directory
        painter = std::make_unique<XPainter>();
        QVERIFY(painter->isOpen());
        QCOMPARE(painter->screenSize(), QSize(ScreenWidth, ScreenHeight));
        QVERIFY(painter->setRootCursor(48, 0xff00ff, 0x00ffff, QPoint(0, 0)));
        QVERIFY2(sim.start(), qPrintable(sim.errorString()));
        socketPortTool::instance()->setMirrorDataPort(sim.port(QStringLiteral("video")));
        QVERIFY(sim.command({{"cmd", "set"}, {"path", "video.log_packets"}, {"value", true}}).value("ok").toBool());
    }

    void cleanupTestCase()
    {
        sim.stop();
        painter.reset();
        plat::closeThreadConnection();
    }

    void lastPictureIsTheScreen_data()
    {
        QTest::addColumn<QSize>("receiver");
        QTest::newRow("halved to 1920x1080") << QSize(1920, 1080);
        QTest::newRow("as it is") << QSize(3840, 2160);
        QTest::newRow("scaled to 1280x720 by libswscale") << QSize(1280, 720);
    }
    void lastPictureIsTheScreen()
    {
        QFETCH(QSize, receiver);
        painter->fillRoot(0x203040);
        painter->fillRootRect(QRect(400, 300, 1200, 700), 0xd0c0a0);
        QVERIFY(painter->movePointer(QPoint(3000, 200)));
        painter->sync();

        desktop_namager loop(QStringLiteral("127.0.0.2"));
        loop.setCastingParam(receiver.width(), receiver.height(), 20);
        loop.setShareWindow(0);
        loop.setDrawCursor(true);
        const int mark = sim.mark();
        loop.startMirror();
        QVERIFY(!sim.waitEvent({{"service", "video"}, {"event", "first_frame"}}, 60000, mark).isEmpty());

        // Changes at odd rows and columns, one after the other, each seen
        // by the loop before the next: on the root, a window that comes and
        // goes, the pointer that moves on (drawn into the picture; its old
        // place must not keep it).
        const QRect changes[] = {QRect(1001, 501, 333, 77), QRect(3, 1999, 3831, 157), QRect(2501, 1203, 17, 9)};
        quint32 colour = 0x30a050;
        for (const QRect &r : changes) {
            painter->fillRootRect(r, colour);
            painter->sync();
            QVERIFY(settle());
            colour = (colour * 7 + 0x402010) & 0xffffff;
        }
        const quint64 window = painter->createSolidWindow(QRect(2201, 601, 901, 503), 0xe04020);
        QVERIFY(settle());
        QVERIFY(painter->movePointer(QPoint(1200, 1600)));
        painter->fillRootRect(QRect(100, 100, 40, 40), 0x102030); // a change, so a picture is taken
        painter->sync();
        QVERIFY(settle());
        painter->destroyWindow(window);
        painter->sync();
        QVERIFY(settle());
        QVERIFY(painter->movePointer(QPoint(5, 5)));
        painter->fillRootRect(QRect(3600, 2000, 41, 43), 0x0000ff);
        painter->sync();
        QVERIFY(settle());
        const QByteArray expected = screenScaledByFfmpeg(receiver.width(), receiver.height());
        loop.stopMirror();
        const QJsonObject end = sim.waitEvent({{"service", "video"}, {"event", "stream_end"}}, 20000, mark);
        QVERIFY(!end.isEmpty());
        QCOMPARE(end.value("configs").toInt(), 1);

        const QByteArray decoded = lastDecoded(end.value("file").toString());
        QCOMPARE(decoded.size(), receiver.width() * receiver.height() * 3);
        QCOMPARE(expected.size(), decoded.size());
        // The pointer (48 x 48 on the screen) rests in the top-left corner,
        // where the expected picture lacks it: the bands there are left out.
        int row = 0;
        const int pointerRows = 48 * receiver.height() / ScreenHeight + 8;
        const int skip = pointerRows * receiver.width() * 3;
        const double worst = worstBand(decoded.mid(skip), expected.mid(skip), receiver.width(),
                                       receiver.height() - pointerRows, &row);
        QVERIFY2(worst < 6, qPrintable(QStringLiteral("rows %1-%2 differ by %3 on average")
                                           .arg(row + pointerRows)
                                           .arg(row + pointerRows + 8)
                                           .arg(worst)));
    }
};

QTEST_GUILESS_MAIN(TestLargeScreenCast)
#include "tst_largescreencast.moc"
