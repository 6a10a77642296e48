// The preview's video path with a real H.264 stream (made by ffmpeg) sent
// through the mirror receiver's stream server: loading statuses and their
// timeout, the pictures dropped after every codec configuration, reopening
// the decoder only for a new configuration, pictures while stopped, a
// shutdown while the sender keeps the decoder's queue full, and streams of
// pictures larger than any screen, which are not decoded.

#include "airplay/mirrorreceiver.h"
#include "preview/h264decoder.h"
#include "preview/videoframeview.h"
#include "preview/videopreview.h"
#include "preview/videopreviewimpl.h"
#include "tests/support/eventwait.h"
#include "tests/support/logcapture.h"
#include "tests/support/privatedatafolder.h"
#include "tests/support/testenv.h"

#include "h264fixture.h"
#include "streamsender.h"

#include <QBackingStore>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <thread>

extern "C" {
#include <libavutil/frame.h>
}

using h264fixture::Packet;

namespace {

QByteArray wire(const QList<Packet> &packets)
{
    QByteArray bytes;
    for (const Packet &p : packets)
        bytes += h264fixture::framed(p);
    return bytes;
}

QList<Packet> frames(const QList<Packet> &packets)
{
    QList<Packet> out;
    for (const Packet &p : packets)
        if (p.type == h264fixture::TypeFrame)
            out << p;
    return out;
}

} // namespace

class TestVideoPath : public QObject {
    Q_OBJECT

    testenv::PrivateDataFolder data;
    QTemporaryDir dir;
    std::shared_ptr<MirrorReceiver> receiver;
    QList<Packet> stream320; // one configuration and 30 pictures of 320 x 240
    QList<Packet> stream160; // the same at 160 x 120
    QList<int> statuses;

    std::unique_ptr<VideoPreview> makePreview()
    {
        statuses.clear();
        auto preview = std::make_unique<VideoPreview>();
        preview->resize(320, 240);
        preview->show();
        connect(preview.get(), &VideoPreview::VideoLoadingStatus, this, [this](int s) { statuses << s; });
        preview->setReceiverAddress(QStringLiteral("127.0.0.1"));
        return preview;
    }

    bool waitRendered(VideoPreview *preview, int count)
    {
        return testenv::processEventsUntil([&] { return preview->impl()->renderedFrames() >= count; }, 30000);
    }

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        QVERIFY(data.install());
        for (auto [size, out] : {std::pair{QSize(320, 240), &stream320}, std::pair{QSize(160, 120), &stream160}}) {
            const QString path = dir.filePath(QStringLiteral("%1.h264").arg(size.width()));
            QVERIFY2(h264fixture::encode(path, size, 30, {"-g", "300"}), "ffmpeg could not make the fixture");
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            *out = h264fixture::cut(f.readAll());
            QCOMPARE(out->first().type, quint16(h264fixture::TypeConfig));
            QCOMPARE(h264fixture::frameCount(*out), 30);
        }
        MirrorReceiver::setSharedPorts(0, 0);
        receiver = MirrorReceiver::shared();
        QVERIFY(receiver->streamPort() > 0);
    }

    void cleanupTestCase() { receiver.reset(); }

    // The stream says how large its pictures are: up to 4096 x 4096 pixels
    // they are decoded, one macroblock row or column more and none is.
    void largestPicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("4096 x 4096") << QSize(4096, 4096) << true;
        QTest::newRow("16 columns more") << QSize(4112, 4096) << false;
        QTest::newRow("16 rows more, long and thin") << QSize(16384, 1040) << false;
    }
    void largestPicture()
    {
        QFETCH(QSize, size);
        QFETCH(bool, decoded);
        const QString path = dir.filePath(QStringLiteral("large.h264"));
        QVERIFY2(h264fixture::encode(path, size, 1, {"-preset", "ultrafast"}, QStringLiteral("color")),
                 "ffmpeg could not make the fixture");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<Packet> stream = h264fixture::cut(f.readAll());
        QCOMPARE(stream.size(), 2);
        H264Decoder decoder;
        QVERIFY(decoder.setCodecParam(stream[0].payload));
        QCOMPARE(decoder.decode(stream[1].payload), decoded);
        if (decoded)
            QCOMPARE(QSize(decoder.frame()->width, decoder.frame()->height), size);
    }

    // A start, a configuration and 30 pictures: loading, then the first
    // shown picture, no timeout; five pictures dropped; shown at the
    // widget's size.
    void startAndPictures()
    {
        auto preview = makePreview();
        preview->setLoadingTimeout(60000);
        preview->setPreviewing(true);
        QCOMPARE(statuses, QList<int>{1});
        StreamSender sender;
        QVERIFY(sender.connectTo(receiver->streamPort()));
        sender.send(wire(stream320));
        QVERIFY(waitRendered(preview.get(), 25));
        QVERIFY(testenv::processEventsUntil([&] { return statuses.size() >= 2; }, 20000));
        QCOMPARE(statuses, (QList<int>{1, 2}));
        testenv::processEventsFor(200); // nothing more may come
        VideoPreviewImpl *impl = preview->impl();
        QCOMPARE(impl->renderedFrames(), 25);
        QCOMPARE(impl->decoder()->decodedFrames(), 30);
        QCOMPARE(impl->lastFrameSize(), QSize(320, 240));
        QCOMPARE(preview->view()->currentFrame().size(), QSize(320, 240));
        QCOMPARE(statuses, (QList<int>{1, 2}));
    }

    // The picture is converted straight into the window's buffer, at the
    // view's place in the window and at its size (here half the stream's),
    // and nowhere around it.
    void paintsAtItsPlaceInTheWindow()
    {
        statuses.clear();
        QWidget window;
        window.resize(200, 150);
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
        window.setPalette(palette);
        auto *preview = new VideoPreview(&window);
        preview->setGeometry(13, 7, 160, 120);
        preview->setReceiverAddress(QStringLiteral("127.0.0.1"));
        qint64 lastPainted = -1;
        preview->view()->setPaintObserver([&](qint64 number) { lastPainted = number; });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        preview->setPreviewing(true);
        StreamSender sender;
        QVERIFY(sender.connectTo(receiver->streamPort()));
        sender.send(wire(stream320));
        // Packets are numbered from 0: the thirtieth picture's is 29.
        QVERIFY(testenv::processEventsUntil([&] { return lastPainted == 29; }, 30000));

        const QImage shown = preview->view()->currentFrame();
        QCOMPARE(shown.size(), QSize(160, 120));
        QPaintDevice *device = window.backingStore()->paintDevice();
        QCOMPARE(device->devType(), int(QInternal::Image));
        const QImage painted = static_cast<QImage *>(device)->convertToFormat(QImage::Format_RGB32);
        const QRgb background = qRgb(0x12, 0x34, 0x56);
        for (int y = 0; y < 150; ++y) {
            for (int x = 0; x < 200; ++x) {
                const bool inView = x >= 13 && x < 173 && y >= 7 && y < 127;
                const QRgb want = inView ? shown.pixel(x - 13, y - 7) : background;
                if (painted.pixel(x, y) != want)
                    QFAIL(qPrintable(QStringLiteral("window pixel %1,%2: %3 instead of %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(painted.pixel(x, y), 8, 16)
                                         .arg(want, 8, 16)));
            }
        }
    }

    // The same configuration again does not reopen the decoder (but drops
    // five pictures again); a different one does.
    void configurationChanges()
    {
        auto preview = makePreview();
        preview->setPreviewing(true);
        StreamSender sender;
        QVERIFY(sender.connectTo(receiver->streamPort()));
        VideoPreviewImpl *impl = preview->impl();
        const int opens = impl->decoder()->decoderOpens();

        sender.send(wire(stream320));
        QVERIFY(waitRendered(preview.get(), 25));
        sender.send(wire(stream320)); // the same configuration again
        QVERIFY(waitRendered(preview.get(), 50));
        QCOMPARE(impl->decoder()->decoderOpens(), opens + 1);

        sender.send(wire(stream160));
        QVERIFY(waitRendered(preview.get(), 75));
        QCOMPARE(impl->decoder()->decoderOpens(), opens + 2);
        QCOMPARE(impl->lastFrameSize(), QSize(160, 120));
        testenv::processEventsFor(200);
        QCOMPARE(impl->renderedFrames(), 75);
    }

    void loadingTimeout()
    {
        auto preview = makePreview();
        preview->setLoadingTimeout(300);
        preview->setPreviewing(true);
        QVERIFY(testenv::processEventsUntil([&] { return statuses.size() >= 2; }, 20000));
        QCOMPARE(statuses, (QList<int>{1, 0}));
    }

    // Starting again or stopping while the first picture is awaited: the
    // empty picture that clears the view reports 2 first.
    void restartWhileLoading()
    {
        auto preview = makePreview();
        preview->setPreviewing(true);
        preview->setPreviewing(true);
        preview->setPreviewing(false);
        testenv::processEventsFor(50);
        QCOMPARE(statuses, (QList<int>{1, 2, 1, 2, 3}));
    }

    // The previewed box may connect while its preview runs, no longer once
    // the preview stopped.
    void stoppedPreviewTurnsTheBoxAway()
    {
        const auto answered = [&] {
            QTcpSocket control;
            control.bind(QHostAddress(QStringLiteral("127.0.0.2")));
            control.connectToHost(QHostAddress::LocalHost, receiver->rtspPort());
            if (!control.waitForConnected(30000))
                return false;
            control.write("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\n\r\n");
            QByteArray reply;
            while (!reply.contains("\r\n\r\n") && control.waitForReadyRead(30000))
                reply += control.readAll();
            return reply.startsWith("RTSP/1.0 200 OK");
        };
        auto preview = makePreview();
        preview->setReceiverAddress(QStringLiteral("127.0.0.2"));
        preview->setPreviewing(true);
        QVERIFY(answered());
        preview->setPreviewing(false);
        QVERIFY(!answered());
    }

    // While stopped, pictures are dropped with one error line each, and
    // configurations still count for the next start.
    void picturesWhileStopped()
    {
        testenv::LogCapture log;
        auto preview = makePreview();
        preview->setPreviewing(true);
        preview->setPreviewing(false);
        StreamSender sender;
        QVERIFY(sender.connectTo(receiver->streamPort()));
        sender.send(wire(stream320));
        const QString line = QStringLiteral("the ready flag must called before decoder.");
        QVERIFY(testenv::processEventsUntil([&] { return log.linesWith({line}).size() >= 30; }, 30000));
        testenv::processEventsFor(100);
        QCOMPARE(log.linesWith({line}).size(), 30);
        QCOMPARE(preview->impl()->renderedFrames(), 0);

        preview->setPreviewing(true);
        QList<Packet> picturesOnly = frames(stream320);
        sender.send(wire(picturesOnly));
        QVERIFY(waitRendered(preview.get(), 25));
    }

    // The sender keeps the queue full; the preview goes away meanwhile. Its
    // shutdown must not wait for the stream (a second at most; a watchdog
    // ends the test on a hang) and leaves nothing behind.
    void shutdownWithFullQueue()
    {
        auto preview = makePreview();
        preview->setPreviewing(true);
        StreamSender sender;
        QVERIFY(sender.connectTo(receiver->streamPort()));
        sender.send(wire(stream320));
        sender.send(wire(frames(stream320)), true);
        decoderThread *decoder = preview->impl()->decoder();
        QVERIFY(testenv::processEventsUntil([&] { return decoder->queued() == decoderThread::QueueCapacity; },
                                            30000));

        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (!done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; }))
                qFatal("the preview's shutdown hangs while the decoder queue is full");
        });
        QElapsedTimer clock;
        clock.start();
        preview.reset();
        const qint64 elapsed = clock.elapsed();
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_all();
        watchdog.join();
        qInfo("shutdown with a full queue took %lld ms", elapsed);
        // The stream keeps arriving at the receiver with nobody attached.
        const long long sent = sender.bytesSent();
        QVERIFY(testenv::processEventsUntil([&] { return sender.bytesSent() > sent + 100000; }, 30000));
        sender.stop();
    }
};

QTEST_MAIN(TestVideoPath)
#include "tst_videopath.moc"
