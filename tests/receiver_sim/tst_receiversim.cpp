// The receiver simulator driven with the client's own libraries: Qt sockets
// bound and used the way the client uses them, Qt's JSON writer and libplist.
// It checks that the simulator's view of the wire formats agrees with what
// those libraries really produce and read.

#include "tests/support/receiversim.h"
#include "tests/support/testenv.h"

#include <plist/plist.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtTest>

#include <cstdlib>
#include <memory>

using testenv::ReceiverSim;

namespace {

QByteArray probe()
{
    QByteArray p(50, '\0');
    p[15] = 13;
    // The text is 13 bytes long, the number stored in byte 15, and replaces exactly 13 zeros, so
    // the datagram stays 50 bytes long.
    p.replace(20, 13, "FindTaveloBox");
    return p;
}

struct PlistFree {
    // Frees the whole tree below the node, so a Plist may hold only a root: a node already put
    // into a dictionary or array belongs to that container.
    void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistFree>;

QByteArray toBin(plist_t p)
{
    char *data = nullptr;
    uint32_t len = 0;
    plist_to_bin(p, &data, &len);
    // Copies the bytes, because libplist's buffer is released on the next line.
    QByteArray out(data, int(len));
    plist_to_bin_free(data);
    return out;
}

QString stringItem(plist_t dict, const char *key)
{
    plist_t node = plist_dict_get_item(dict, key);
    // A missing key and a value of another type both give an empty string, so a number sent where
    // a string is expected fails the caller's comparison.
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return {};
    char *s = nullptr;
    plist_get_string_val(node, &s);
    const QString out = QString::fromUtf8(s);
    // The string is a copy that libplist allocated for the caller; the node itself still belongs
    // to the dictionary.
    free(s);
    return out;
}

qint64 uintItem(plist_t dict, const char *key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return -1;
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    return qint64(v);
}

// One RTSP-style reply: the body after "Content-Length", read until complete.
QByteArray readReply(QTcpSocket &s, QByteArray *head)
{
    QByteArray buf;
    // One deadline covers head and body together, so a reply that trickles in cannot stretch the
    // wait by 3 seconds for each piece.
    QDeadlineTimer deadline(3000);
    int end = -1;
    // Searches the whole buffer on every pass, so an empty line split between two reads is still
    // found.
    while ((end = buf.indexOf("\r\n\r\n")) < 0 && s.waitForReadyRead(int(deadline.remainingTime())))
        buf += s.readAll();
    if (end < 0)
        return {};
    *head = buf.left(end + 4);
    const int at = head->indexOf("Content-Length: ");
    // 16 is the length of "Content-Length: ". With the header at 20 and its line end at 38, the
    // number starts at 36 and is 38 - 20 - 16 = 2 digits long.
    const int n = head->mid(at + 16, head->indexOf("\r\n", at) - at - 16).toInt();
    while (buf.size() < end + 4 + n && s.waitForReadyRead(int(deadline.remainingTime())))
        buf += s.readAll();
    return buf.mid(end + 4, n);
}

} // namespace

class TestReceiverSim : public QObject {
    Q_OBJECT
    ReceiverSim sim;

private slots:
    void initTestCase()
    {
        REQUIRE_PRIVATE_NETWORK();
        const QJsonObject scenario{{"identities", QJsonArray{
            QJsonObject{{"name", "a"}, {"address", "127.0.0.2"}, {"receiver_name", "Living Room"}},
            QJsonObject{{"name", "b"}, {"address", "127.0.0.3"}, {"receiver_name", QString::fromUtf8("Büro")},
                        {"password", "PASS12"}}}}};
        QVERIFY2(sim.start(scenario), qPrintable(sim.errorString()));
    }

    void discoveryAnswersAQtSocketBoundLikeTheClient()
    {
        QUdpSocket socket;
        QVERIFY(socket.bind(48689, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
        // This is the loopback broadcast address, so a single probe has to reach both identities.
        QVERIFY(socket.writeDatagram(probe(), QHostAddress(QStringLiteral("127.255.255.255")), 48689) == 50);
        // Keyed by sender and sorted, so the order of arrival and repeated answers do not matter.
        QMap<QString, QString> replies;
        (void)QTest::qWaitFor([&] {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket.receiveDatagram();
                const QString sender = d.senderAddress().toString();
                // The text ends at the first zero byte. The socket is bound to the port it sends
                // to and may hear its own probe, which starts with a zero and so gives an empty
                // text that the filter below drops.
                const QString text = QString::fromUtf8(d.data().split('\0').first());
                if (text.contains(QLatin1String("TaveloBox880Max")))
                    replies.insert(sender.mid(sender.lastIndexOf(QLatin1Char(':')) + 1), text);
            }
            return replies.size() == 2;
        }, 3000);
        QCOMPARE(replies.keys(), (QStringList{"127.0.0.2", "127.0.0.3"}));
        QCOMPARE(replies.value("127.0.0.3").split(QLatin1Char(':')).value(1), QString::fromUtf8("Büro"));
        QCOMPARE(replies.value("127.0.0.3").split(QLatin1Char(':')).value(5), QStringLiteral("feature=100040"));
        QVERIFY(sim.violations().isEmpty());
    }

    void commandPortAnswersOneReadAfterOneWait()
    {
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.3"), 8121);
        QVERIFY(s.waitForConnected(2000));
        // Waits once and reads once, so an answer sent in several pieces could be cut short and
        // its rest would turn up in the next answer.
        auto ask = [&s](const QByteArray &request) {
            s.write(request);
            s.flush();
            s.waitForReadyRead(2000);
            return s.readAll();
        };
        QVERIFY(ask("GETPASSWORDCONFIG\r\nvexora\r\n\r\n").contains("password"));
        const QJsonObject info = QJsonDocument::fromJson(ask("getServerInfo\r\n1\r\n\r\n")).object();
        QCOMPARE(info.value("name").toString(), QString::fromUtf8("Büro"));
        // The feature travels as hexadecimal text, hence base 16.
        QCOMPARE(info.value("feature").toString().toInt(nullptr, 16), 0x100040);
        const QString pin = sim.identity("b").value("pin").toString();
        QVERIFY(ask("CHECKPASSWORD\r\n" + pin.toLatin1() + "\r\n\r\n").contains("success"));
        QVERIFY(!ask("CHECKPASSWORD\r\nPASS13\r\n\r\n").contains("success"));
        QVERIFY(sim.violations().isEmpty());
    }

    void jsonChannelAcceptsQtsIndentedForm()
    {
        const int mark = sim.mark();
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.2"), 57395);
        QVERIFY(s.waitForConnected(2000));
        auto send = [&s](const QJsonObject &o) {
            QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Indented);
            // Removes only the line breaks of the layout: Qt escapes those inside strings. The one
            // added after it ends the message.
            line.replace('\n', "");
            s.write(line + '\n');
            s.flush();
        };
        // A name with everything Qt escapes or keeps: quotes, backslash, tab, a control
        // character, a slash and non-ASCII text.
        const QString name = QString::fromUtf8("Büro \"PC\" \\ \t \x01 / 客厅");
        send({{"reportClientInfo", "N"}, {"clientName", name}, {"clientType", 0}, {"versionName", "2.0.627"},
              {"versionCode", 421}});
        send({{"heartbeat", 0}});
        send({{"replayInviteCast", 1}, {"replyCastInvite", 2}});
        QByteArray got;
        (void)QTest::qWaitFor([&] { got += s.readAll(); return got.count('\n') >= 4; }, 3000);
        const QList<QByteArray> lines = got.split('\n');
        // Three messages were sent; the heartbeat's answer comes fourth, and the invitation
        // message is checked through its event instead.
        QCOMPARE(lines.mid(0, 4), (QList<QByteArray>{R"({"replyClientInfo":"N"})", R"({"castMode":1})",
                                                     R"({"mirrorMode":1})", R"({"replyHeartbeat":0})"}));
        const QJsonObject hello = sim.waitEvent({{"event", "hello"}}, 3000, mark);
        QCOMPARE(hello.value("client_name").toString(), name);
        QVERIFY(!sim.waitEvent({{"event", "message"}, {"value", QJsonObject{{"replyCastInvite", 2}}}}, 3000, mark)
                     .isEmpty());
        const QList<QJsonObject> v = sim.violations(mark);
        QVERIFY2(v.isEmpty(), QJsonDocument(v.value(0)).toJson().constData());
    }

    void setupBodiesWrittenByLibplist()
    {
        const int mark = sim.mark();
        Plist stream(plist_new_dict());
        plist_dict_set_item(stream.get(), "type", plist_new_uint(110));
        plist_dict_set_item(stream.get(), "windowStream", plist_new_bool(1));
        plist_dict_set_item(stream.get(), "window8upVersion", plist_new_bool(1));
        plist_dict_set_item(stream.get(), "machine_name", plist_new_data("PC", 2));
        plist_dict_set_item(stream.get(), "machine_ip", plist_new_data("127.0.0.1", 9));
        plist_dict_set_item(stream.get(), "machine_mac_address", plist_new_data("00:11:22:33:44:55", 17));
        plist_dict_set_item(stream.get(), "showKeyboardMenu", plist_new_bool(1));
        plist_dict_set_item(stream.get(), "allkeyboard", plist_new_bool(1));
        Plist video(plist_new_dict());
        plist_t streams = plist_new_array();
        // The array takes over the node it is given, while stream still frees its own, so it gets
        // a copy; without one the tree would be freed twice.
        plist_array_append_item(streams, plist_copy(stream.get()));
        plist_dict_set_item(video.get(), "streams", streams);
        const QByteArray videoBody = toBin(video.get());

        Plist audioStream(plist_new_dict());
        plist_dict_set_item(audioStream.get(), "type", plist_new_uint(96));
        plist_dict_set_item(audioStream.get(), "audioFormat", plist_new_uint(0x1000000));
        Plist audio(plist_new_dict());
        plist_t astreams = plist_new_array();
        plist_array_append_item(astreams, plist_copy(audioStream.get()));
        plist_dict_set_item(audio.get(), "streams", astreams);
        const QByteArray audioBody = toBin(audio.get());

        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.2"), 51040);
        QVERIFY(s.waitForConnected(2000));
        s.write("SETUP rtsp://127.0.0.2 RTSP/1.0\r\nCSeq: 0\r\nUser-Agent: Vexora (Vexora 1.0)\r\nAspectRatio: 0\r\n"
                "Content-Length: " + QByteArray::number(videoBody.size()) + "\r\n\r\n");
        // Sends the head ahead of the body, so the simulator may have to wait for the rest; the
        // audio request below goes out in one write.
        s.flush();
        s.write(videoBody);
        QByteArray head;
        QByteArray body = readReply(s, &head);
        QVERIFY(head.startsWith("RTSP/1.0 200 OK\r\nCSeq: 0\r\n"));
        Plist reply;
        {
            plist_t p = nullptr;
            plist_from_bin(body.constData(), uint32_t(body.size()), &p);
            reply.reset(p);
        }
        QVERIFY(reply && plist_get_node_type(reply.get()) == PLIST_DICT);
        QCOMPARE(stringItem(reply.get(), "casting_win_width"), QStringLiteral("1920"));
        QCOMPARE(stringItem(reply.get(), "Framerate"), QStringLiteral("30"));
        QCOMPARE(stringItem(reply.get(), "feature"), QStringLiteral("1"));

        s.write("SETUP rtsp://127.0.0.2 RTSP/1.0\r\nCSeq: 1\r\nUser-Agent: Vexora (Vexora 1.0)\r\nContent-Length: "
                + QByteArray::number(audioBody.size()) + "\r\n\r\n" + audioBody);
        body = readReply(s, &head);
        plist_t p = nullptr;
        plist_from_bin(body.constData(), uint32_t(body.size()), &p);
        // Frees the video reply; "first" below points into the new tree and is valid only while
        // reply holds it.
        reply.reset(p);
        QVERIFY(reply);
        plist_t first = plist_array_get_item(plist_dict_get_item(reply.get(), "streams"), 0);
        QVERIFY(first);
        QCOMPARE(uintItem(first, "dataPort"), qint64(sim.port("audio", "a")));
        QCOMPARE(uintItem(first, "mousePort"), qint64(51050));

        const QJsonObject setup = sim.waitEvent({{"event", "setup"}, {"stream", "video"}}, 3000, mark);
        QCOMPARE(setup.value("keys").toArray().size(), 8);
        // Index 2 is the third key set above, so the order of the keys must survive libplist's
        // writer and the simulator's reader.
        QCOMPARE(setup.value("keys").toArray().at(2).toString(), QStringLiteral("window8upVersion"));
        const QList<QJsonObject> v = sim.violations(mark);
        QVERIFY2(v.isEmpty(), QJsonDocument(v.value(0)).toJson().constData());
    }
};

QTEST_GUILESS_MAIN(TestReceiverSim)
#include "tst_receiversim.moc"
