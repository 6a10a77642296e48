// The receiver as one service of the process: previews share it, frames
// go to the preview that asked most recently, a detached preview gets
// nothing more (and detaching waits for a call that is still running), a
// new sound sink takes over from the old one's sessions, and a key that is
// still to be made is made on the receiver's own thread.

#include "airplay/mirrorreceiver.h"
#include "airplay/mirrorsoundsink.h"
#include "airplay/mirrorvideosink.h"
#include "airplay/rsakey.h"

#include "tests/support/eventwait.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

QByteArray packet(quint16 type, const QByteArray &payload)
{
    QByteArray header(128, '\0');
    const quint32 n = quint32(payload.size());
    for (int i = 0; i < 4; ++i)
        header[i] = char(n >> (8 * i));
    header[4] = char(type & 0xff);
    header[5] = char(type >> 8);
    return header + payload;
}

class VideoSink : public MirrorVideoSink {
public:
    std::mutex mutex;
    QList<QByteArray> frames;
    int stops = 0;
    // While set, pushVideoData waits for release().
    std::atomic<bool> hold{false};
    std::atomic<bool> inside{false};
    std::atomic<bool> *detachReturned = nullptr;
    bool detachReturnedAtExit = true;

    void setCodecParam(const uint8_t *, size_t) override {}
    void pushVideoData(const uint8_t *data, size_t size) override
    {
        inside = true;
        while (hold)
            std::this_thread::yield();
        if (detachReturned)
            detachReturnedAtExit = *detachReturned;
        std::lock_guard<std::mutex> lock(mutex);
        frames << QByteArray(reinterpret_cast<const char *>(data), int(size));
        inside = false;
    }
    void onStoppedByServer() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++stops;
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }
};

class SoundSink : public MirrorSoundSink {
public:
    std::mutex mutex;
    int sessions = 0, datagrams = 0, ended = 0;
    // While set, audioDestroy waits for it to clear.
    std::atomic<bool> holdDestroy{false};
    std::atomic<bool> inDestroy{false};
    void *audioInit(const raop_audio_format &) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reinterpret_cast<void *>(quintptr(++sessions));
    }
    void audioProcess(void *, const uint8_t *, size_t) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++datagrams;
    }
    void audioDestroy(void *) override
    {
        inDestroy = true;
        while (holdDestroy)
            std::this_thread::yield();
        std::lock_guard<std::mutex> lock(mutex);
        ++ended;
    }
    int get(int SoundSink::*field)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return this->*field;
    }
};

bool waitFor(const std::function<bool()> &done)
{
    return testenv::processEventsUntil(done, 30000);
}

} // namespace

class TestMirrorReceiver : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    MirrorReceiver::Options options()
    {
        MirrorReceiver::Options o;
        o.rtspPort = 0;
        o.streamPort = 0;
        o.settingsPath = m_dir.filePath("settings.ini");
        o.dataFolder = m_dir.filePath("data");
        return o;
    }

private slots:
    void framesGoToThePreviewThatAskedLast()
    {
        MirrorReceiver receiver(options());
        QVERIFY(receiver.start());
        VideoSink first, second;
        QVERIFY(!receiver.startPreviewFor(&first, "not an address"));
        QVERIFY(receiver.startPreviewFor(&first, "10.0.0.2"));

        QTcpSocket stream;
        stream.connectToHost(QHostAddress::LocalHost, receiver.streamPort());
        QVERIFY(stream.waitForConnected(30000));
        stream.write(packet(0x101, "one"));
        QVERIFY(waitFor([&] { return first.count() == 1; }));

        QVERIFY(receiver.startPreviewFor(&second, "10.0.0.2"));
        stream.write(packet(0x101, "two"));
        QVERIFY(waitFor([&] { return second.count() == 1; }));
        QCOMPARE(first.count(), 1);

        // Detaching waits for a frame that is still being handed over.
        std::atomic<bool> detachReturned{false};
        second.detachReturned = &detachReturned;
        second.hold = true;
        stream.write(packet(0x101, "three"));
        QVERIFY(waitFor([&] { return bool(second.inside); }));
        std::thread detacher([&] {
            receiver.detach(&second);
            detachReturned = true;
        });
        second.hold = false;
        detacher.join();
        QVERIFY(!second.detachReturnedAtExit);
        QCOMPARE(second.count(), 2);

        // With nobody attached frames go nowhere; the next preview to ask
        // gets the stream from then on.
        stream.write(packet(0x101, "four"));
        QVERIFY(receiver.startPreviewFor(&first, "10.0.0.2"));
        stream.write(packet(0x101, "five"));
        QVERIFY(waitFor([&] {
            std::lock_guard<std::mutex> lock(first.mutex);
            return !first.frames.isEmpty() && first.frames.last() == "five";
        }));
        QCOMPARE(second.count(), 2);
        receiver.detach(&first);
    }

    void previewsShareOneService()
    {
        MirrorReceiver::setSharedPorts(0, 0);
        qputenv("XDG_DATA_HOME", m_dir.filePath("xdg").toUtf8());
        std::shared_ptr<MirrorReceiver> a = MirrorReceiver::shared();
        std::shared_ptr<MirrorReceiver> b = MirrorReceiver::shared();
        QCOMPARE(a.get(), b.get());
        QVERIFY(a->hasControlServer());
        const quint16 port = a->rtspPort();
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(probe.waitForConnected(30000));
        probe.abort();
        a.reset();
        b.reset(); // the last holder lets go: the ports are free again
        QTcpServer rebind;
        QVERIFY(rebind.listen(QHostAddress::Any, port));
    }

    // The sound sink is replaced while a session runs: the old sink's
    // session ends at once and its datagrams stop; the next session goes
    // to the new sink.
    void soundSinkChange()
    {
        MirrorReceiver receiver(options());
        QVERIFY(receiver.start());
        SoundSink oldSink, newSink;
        receiver.setSoundSink(&oldSink);

        QTcpSocket control;
        control.connectToHost(QHostAddress::LocalHost, receiver.rtspPort());
        QVERIFY(control.waitForConnected(30000));
        // SETUP {"streams":[{"type":96}]} as a binary property list.
        // (made with Python's plistlib).
        const QByteArray plist = QByteArray::fromHex("62706c6973743030d101025773747265616d73a103d104055474797065106008"
                                                     "0b1315181d000000000000010100000000000000060000000000000000000000"
                                                     "000000001f");
        const QByteArray body = plist;
        control.write("SETUP rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 1\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n" + body);
        QVERIFY(waitFor([&] { return oldSink.get(&SoundSink::sessions) == 1; }));

        receiver.setSoundSink(&newSink);
        QCOMPARE(oldSink.get(&SoundSink::ended), 1);
        control.write("SETUP rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 2\r\nContent-Length: " + QByteArray::number(body.size())
                      + "\r\n\r\n" + body);
        QVERIFY(waitFor([&] { return newSink.get(&SoundSink::sessions) == 1; }));
        QCOMPARE(oldSink.get(&SoundSink::ended), 1); // not ended twice when its receiver went
        receiver.setSoundSink(nullptr);
        QCOMPARE(newSink.get(&SoundSink::ended), 1);
    }

    // A session that ends by itself (its connection closes) while the sink
    // is replaced is ended once: the replacement waits for that end. (The
    // replacement races the end; the rounds give each order its chances.)
    void soundSinkChangeWhileASessionEnds()
    {
        MirrorReceiver receiver(options());
        QVERIFY(receiver.start());
        // SETUP {"streams":[{"type":96}]} (plistlib).
        const QByteArray body = QByteArray::fromHex("62706c6973743030d101025773747265616d73a103d104055474797065106008"
                                                    "0b1315181d000000000000010100000000000000060000000000000000000000"
                                                    "000000001f");
        for (int round = 0; round < 20; ++round) {
            SoundSink sink;
            receiver.setSoundSink(&sink);
            QTcpSocket control;
            control.connectToHost(QHostAddress::LocalHost, receiver.rtspPort());
            QVERIFY(control.waitForConnected(30000));
            control.write("SETUP rtsp://127.0.0.1 RTSP/1.0\r\nCSeq: 1\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            QVERIFY(waitFor([&] { return sink.get(&SoundSink::sessions) == 1; }));

            sink.holdDestroy = true;
            control.abort();
            QVERIFY(waitFor([&] { return bool(sink.inDestroy); }));
            std::atomic<bool> replacing{false};
            std::thread replacer([&] {
                replacing = true;
                receiver.setSoundSink(nullptr);
            });
            while (!replacing)
                std::this_thread::yield();
            for (int i = 0; i < round * 50; ++i)
                std::this_thread::yield();
            sink.holdDestroy = false;
            replacer.join();
            QCOMPARE(sink.get(&SoundSink::ended), 1);
        }
    }

    // The first start has no key: the receiver makes one on a thread of its
    // own, so building and starting it take the caller no time; a client
    // that connects meanwhile waits and is answered with the new key. A
    // receiver that goes while its key is being made stops the making.
    void keyIsMadeOffTheCallersThread()
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool release = false;
        int calls = 0;
        std::thread::id maker;
        const auto generator = [&](int bits, const std::atomic<bool> &abort) {
            std::unique_lock<std::mutex> lock(mutex);
            maker = std::this_thread::get_id();
            ++calls;
            changed.notify_all();
            // Until released or aborted (the abort flag is polled).
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!release && !abort && std::chrono::steady_clock::now() < limit)
                changed.wait_for(lock, std::chrono::milliseconds(20));
            return abort ? std::string() : rsakey_generate_pem(bits);
        };
        const auto waitForCalls = [&](int n) {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, std::chrono::seconds(30), [&] { return calls == n; });
        };

        QTemporaryDir dir;
        MirrorReceiver::Options o = options();
        o.settingsPath = dir.filePath("settings.ini");
        o.dataFolder = dir.filePath("data");
        o.generateKey = generator;
        {
            MirrorReceiver receiver(o);
            QVERIFY(receiver.start());
            QVERIFY(receiver.hasControlServer());
            QVERIFY(waitForCalls(1));
            QVERIFY(maker != std::this_thread::get_id());

            QTcpSocket control;
            control.connectToHost(QHostAddress::LocalHost, receiver.rtspPort());
            QVERIFY(control.waitForConnected(30000));
            control.write("OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nApple-Challenge: AAECAwQFBgcICQoLDA0ODw\r\n\r\n");
            QVERIFY(control.waitForBytesWritten(30000));
            {
                std::lock_guard<std::mutex> lock(mutex);
                release = true;
            }
            changed.notify_all();
            QByteArray reply;
            QVERIFY(waitFor([&] {
                reply += control.readAll();
                return reply.contains("\r\n\r\n");
            }));
            QVERIFY2(QRegularExpression("\r\nApple-Response: [A-Za-z0-9+/]{300,}\r\n").match(reply).hasMatch(),
                     reply.constData());
        }
        QVERIFY(QFile::exists(dir.filePath("data/mirror_receiver_key.pem")));

        QTemporaryDir other;
        o.settingsPath = other.filePath("settings.ini");
        o.dataFolder = other.filePath("data");
        calls = 0;
        release = false;
        {
            MirrorReceiver receiver(o);
            QVERIFY(receiver.start());
            QVERIFY(waitForCalls(1));
        } // returns once the making has stopped
        QVERIFY(!QFile::exists(other.filePath("data/mirror_receiver_key.pem")));
    }
};

QTEST_GUILESS_MAIN(TestMirrorReceiver)
#include "tst_mirrorreceiver.moc"
