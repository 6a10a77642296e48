// The video data connection: packet reassembly over a table of cuttings,
// and the stream server with real sockets (one client at a time, strangers
// turned away, a stream that lost its framing closed and started afresh).

#include "airplay/mirror_stream_parser.h"
#include "airplay/mirror_tcpserver.h"
#include "airplay/peer_filter.h"
#include "airplay/raop_log.h"

#include "tests/support/eventwait.h"

#include <QtTest>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

QByteArray packet(quint16 type, const QByteArray &payload, quint32 length = 0xffffffff)
{
    QByteArray header(128, '\0');
    const quint32 n = length == 0xffffffff ? quint32(payload.size()) : length;
    for (int i = 0; i < 4; ++i)
        header[i] = char(n >> (8 * i));
    header[4] = char(type & 0xff);
    header[5] = char(type >> 8);
    header[8] = '\x55'; // a timestamp: bytes 6-127 are not looked at
    return header + payload;
}

using Delivery = QPair<int, QByteArray>; // 0 codec, 1 frame
using Deliveries = QList<Delivery>;

struct Collector {
    std::mutex mutex;
    Deliveries seen;
    mirror_stream_callbacks callbacks{this, codec, frame, nullptr};

    static void codec(void *cls, const uint8_t *data, size_t size) { static_cast<Collector *>(cls)->add(0, data, size); }
    static void frame(void *cls, const uint8_t *data, size_t size) { static_cast<Collector *>(cls)->add(1, data, size); }
    void add(int kind, const uint8_t *data, size_t size)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.append({kind, QByteArray(reinterpret_cast<const char *>(data), int(size))});
    }
    Deliveries take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(seen, {});
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
};

QList<QByteArray> cutInto(const QByteArray &data, int size)
{
    QList<QByteArray> chunks;
    for (int i = 0; i < data.size(); i += size)
        chunks << data.mid(i, size);
    return chunks;
}

// A client of the stream server from a chosen loopback address.
int connectFrom(const char *source, quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) < 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&remote), sizeof remote) < 0) {
        close(fd);
        return -1;
    }
    timeval timeout{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
}

void sendAll(int fd, const QByteArray &data)
{
    for (int sent = 0; sent < data.size();) {
        const ssize_t n = send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += int(n);
    }
}

// Whether the server closed the connection (a read sees the end).
bool closedByServer(int fd)
{
    char byte;
    return recv(fd, &byte, 1, 0) == 0;
}

const QByteArray sps = QByteArray::fromHex("0000000167640028acd9") + QByteArray::fromHex("0000000168ebe3cb");
const QByteArray idr = QByteArray::fromHex("0000000165888400") + QByteArray(3000, '\x11');
const QByteArray slice = QByteArray::fromHex("00000001419a2222") + QByteArray(700, '\x22');

} // namespace

Q_DECLARE_METATYPE(QList<QByteArray>)
Q_DECLARE_METATYPE(Deliveries)

class TestMirrorStream : public QObject {
    Q_OBJECT

private slots:
    void chunkings_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<Deliveries>("expected");
        QTest::addColumn<bool>("fails");

        const QByteArray three = packet(0x100, sps) + packet(0x101, idr) + packet(0x101, slice);
        const Deliveries all = {{0, sps}, {1, idr}, {1, slice}};
        QTest::newRow("1-byte pieces") << cutInto(three, 1) << all << false;
        QTest::newRow("three packets in one chunk") << QList<QByteArray>{three} << all << false;
        QTest::newRow("1024-byte reads") << cutInto(three, 1024) << all << false;
        QTest::newRow("zero-length header then a packet")
            << QList<QByteArray>{packet(0x101, {}) + packet(0x100, sps)} << Deliveries{{0, sps}} << false;
        QTest::newRow("zero-length header alone, packet later")
            << QList<QByteArray>{packet(0x101, {}), packet(0x101, slice)} << Deliveries{{1, slice}} << false;
        QTest::newRow("unknown type skipped")
            << QList<QByteArray>{packet(0x102, slice) + packet(0x101, idr)} << Deliveries{{1, idr}} << false;
        // The largest packet that fits, followed by another in the same
        // reads: never an overflow, both delivered whole.
        const QByteArray biggest(2 * 1024 * 1024 - 128, '\x33');
        QTest::newRow("largest packet then another")
            << cutInto(packet(0x101, biggest) + packet(0x101, slice), 1024) << Deliveries{{1, biggest}, {1, slice}}
            << false;
        // A length that can never fit: the stream is dropped, not waited for.
        QTest::newRow("impossible length")
            << QList<QByteArray>{packet(0x101, slice), packet(0x101, {}, 2 * 1024 * 1024 - 127)}
            << Deliveries{{1, slice}} << true;
        QTest::newRow("garbage length") << QList<QByteArray>{QByteArray(128, '\xff')} << Deliveries{} << true;
    }

    void chunkings()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(Deliveries, expected);
        QFETCH(bool, fails);
        Collector collector;
        mirror_stream_parser_t *parser = mirror_stream_parser_init(&collector.callbacks);
        bool failed = false;
        for (const QByteArray &chunk : chunks) {
            if (mirror_stream_parse(parser, "10.0.0.2", reinterpret_cast<const uint8_t *>(chunk.constData()),
                                    size_t(chunk.size()))
                < 0)
                failed = true;
        }
        const Deliveries got = collector.take();
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].first, expected[i].first);
            QVERIFY(got[i].second == expected[i].second);
        }
        QCOMPARE(failed, fails);
        if (fails) {
            // Emptied: the next packet (a fresh connection) is read from its header.
            QCOMPARE(mirror_stream_buffered(parser), size_t(0));
            const QByteArray next = packet(0x100, sps);
            QCOMPARE(mirror_stream_parse(parser, "10.0.0.2", reinterpret_cast<const uint8_t *>(next.constData()),
                                         size_t(next.size())),
                     0);
            QCOMPARE(collector.take(), (Deliveries{{0, sps}}));
        }
        mirror_stream_parser_destroy(parser);
    }

    void anotherPeerStartsAfresh()
    {
        Collector collector;
        mirror_stream_parser_t *parser = mirror_stream_parser_init(&collector.callbacks);
        const QByteArray whole = packet(0x101, idr);
        const QByteArray half = whole.left(500);
        mirror_stream_parse(parser, "10.0.0.2", reinterpret_cast<const uint8_t *>(half.constData()), size_t(half.size()));
        mirror_stream_parse(parser, "10.0.0.3", reinterpret_cast<const uint8_t *>(whole.constData()),
                            size_t(whole.size()));
        QCOMPARE(collector.take(), (Deliveries{{1, idr}}));
        mirror_stream_parser_destroy(parser);
    }

    // A sender that repeats its codec configuration thousands of times
    // leaves a few log lines and a note, and every configuration is still
    // delivered.
    void repeatedPacketsLeaveFewLogLines()
    {
        Collector collector;
        QStringList lines;
        struct Logged {
            Collector *collector;
            QStringList *lines;
        } logged{&collector, &lines};
        mirror_stream_callbacks callbacks{&logged,
                                          [](void *cls, const uint8_t *data, size_t size) {
                                              static_cast<Logged *>(cls)->collector->add(0, data, size);
                                          },
                                          [](void *cls, const uint8_t *data, size_t size) {
                                              static_cast<Logged *>(cls)->collector->add(1, data, size);
                                          },
                                          [](void *cls, const char *message) {
                                              static_cast<Logged *>(cls)->lines->append(message);
                                          }};
        mirror_stream_parser_t *parser = mirror_stream_parser_init(&callbacks);
        const QByteArray flood = packet(0x100, QByteArray("\x00\x00\x00\x01\x67", 5)).repeated(5000);
        for (const QByteArray &chunk : cutInto(flood, 1024))
            mirror_stream_parse(parser, "10.0.0.2", reinterpret_cast<const uint8_t *>(chunk.constData()),
                                size_t(chunk.size()));
        QCOMPARE(collector.count(), 5000);
        QVERIFY2(lines.size() < 100, qPrintable(QString::number(lines.size())));
        QVERIFY(!lines.filter("leaving them out").isEmpty());
        mirror_stream_parser_destroy(parser);
    }

    // Real sockets: a second client closes the first and the reassembly
    // starts again; a stranger is closed at once and the current client
    // keeps streaming; a broken stream closes its client only.
    void server()
    {
        Collector collector;
        peer_filter_t filter;
        raop_logger_t *logger = raop_logger_init();
        raop_logger_set_level(logger, 0);
        mirror_stream_parser_t *parser = mirror_stream_parser_init(&collector.callbacks);
        mirror_tcpserver_t *server = mirror_tcpserver_init(0, parser, &filter, logger);
        QCOMPARE(mirror_tcpserver_start(server), 0);
        const quint16 port = mirror_tcpserver_get_port(server);
        QVERIFY(port != 0);

        const int first = connectFrom("127.0.0.1", port);
        QVERIFY(first >= 0);
        sendAll(first, packet(0x100, sps) + packet(0x101, idr).left(1000));
        QVERIFY(testenv::processEventsUntil([&] { return collector.count() == 1; }, 30000));

        const int second = connectFrom("127.0.0.1", port);
        QVERIFY(closedByServer(first));
        sendAll(second, packet(0x101, slice));
        QVERIFY(testenv::processEventsUntil([&] { return collector.count() == 2; }, 30000));
        QCOMPARE(collector.take(), (Deliveries{{0, sps}, {1, slice}}));

        // 127.0.0.3 is not the preview's receiver: closed, and the open
        // stream goes on undisturbed.
        const int stranger = connectFrom("127.0.0.3", port);
        QVERIFY(stranger >= 0);
        QVERIFY(closedByServer(stranger));
        close(stranger);
        sendAll(second, packet(0x101, slice));
        QVERIFY(testenv::processEventsUntil([&] { return collector.count() == 1; }, 30000));

        peer_filter_set_allowed(&filter, "127.0.0.3");
        const int receiverBox = connectFrom("127.0.0.3", port);
        QVERIFY(closedByServer(second));
        sendAll(receiverBox, packet(0x101, {}, 0x7fffffff));
        QVERIFY(closedByServer(receiverBox));
        const int again = connectFrom("127.0.0.3", port);
        sendAll(again, packet(0x101, idr));
        QVERIFY(testenv::processEventsUntil([&] { return collector.count() == 2; }, 30000));
        QCOMPARE(collector.take().last(), Delivery(1, idr));

        for (int fd : {first, second, receiverBox, again})
            close(fd);
        mirror_tcpserver_free(server);
        mirror_stream_parser_destroy(parser);
        raop_logger_destroy(logger);
    }
};

QTEST_GUILESS_MAIN(TestMirrorStream)
#include "tst_mirrorstream.moc"
